/*
 * Assembles what a headless command needs to reach the service, and sets the environment Qt reads
 * when it starts. Service::open() goes in order of dependence: the deployment file, the settings,
 * the session filled from both, and last the API client built over the other members. The
 * environment functions change the whole process, so they have to run before Qt does.
 */
#include "cli/servicesetup.h"

#include "cli/programfolder.h"
#include "core/common/pathtext.h"
#include "core/common/visibletext.h"

#include <QString>

#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <string>

#if !defined(_WIN32) && !defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnvel::cli {

SettingsWriter::SettingsWriter(platform::SettingsFile& file, std::ostream& err)
    : m_file(file)
    , m_err(err)
{
}

void SettingsWriter::mysaveini(const settings::LoginKeys& keys)
{
    const auto written = m_file.saveLogin(keys);
    if (!written)
        m_err << "telvarix-cli: " << visibleText(settings::unsavedLine(written.error())) << "\n";
}

Result<std::unique_ptr<Service>> Service::open(const std::filesystem::path& folder)
{
    // The API client keeps references to the transport, session and clock inside this object, so
    // the object stays at one heap address and only the pointer is handed on.
    auto service = std::make_unique<Service>();
    auto deploy = api::DeployConfig::load(utf8OfPath(deployFile(folder)));
    if (!deploy)
        return deploy.error();
    service->deploy = std::move(*deploy);
    service->settingsFile = std::make_unique<platform::SettingsFile>(
        platform::SettingsFile::pathIn(QString::fromStdU16String(folder.u16string())), service->protector);
    service->settings = service->settingsFile->load();
    service->session.httphead = api::serverAddress(service->settings, service->deploy.apiHost);
    service->session.pPrintidstr = service->settings.printid;
    // The client copies the protocol constants but refers to the session: a later change to the
    // session reaches its next call, a change to deploy.protocol does not.
    service->api = std::make_unique<api::ApiClient>(service->transport, service->session, service->deploy.protocol,
        service->clock);
    return service;
}

void selectOffscreenPlatform()
{
#ifdef _WIN32
    // Windows always has its desktop's platform (and the fonts it reads), with or without a window.
    return;
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void provideRuntimeFolder()
{
#if !defined(_WIN32) && !defined(__APPLE__)
    // An empty value counts as unset, here and for TMPDIR.
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return;
    const char* temp = std::getenv("TMPDIR");
    std::string folder = temp && *temp ? temp : "/tmp";
    folder += "/telvarix-runtime-" + std::to_string(::geteuid());
    // A folder left by an earlier start gives EEXIST and goes on to the checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    // Someone else's folder or a link planted under that name must not become ours.
    struct stat info {};
    // lstat() describes a link itself, so S_ISDIR refuses a link even when it points to a
    // directory; stat() would follow it.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 0777) != 0700)
        return;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
#endif
}

std::string applyInputRule(const std::string& text, int maxLength)
{
    // Upper case comes before the cut because it can lengthen the text: "straße" with a limit of 6
    // becomes "STRASSE", then "STRASS".
    return QString::fromStdString(text).toUpper().left(maxLength).toStdString();
}

void listPorts(const api::PrintPortList& ports, std::ostream& out)
{
    if (ports.empty()) {
        out << "该账号没有设置打印端口\n";
        return;
    }
    out << "该账号的打印端口 (用 --port PRTID 选择):\n";
    for (const auto& port : ports.items())
        out << "  " << port.id << "  " << visibleText(port.name) << "\n";
}

} // namespace tarnvel::cli
