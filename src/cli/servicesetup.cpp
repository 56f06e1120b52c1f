#include "cli/servicesetup.h"

#include <QString>

#include <cstdlib>
#include <ostream>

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
        m_err << "telvarix-cli: settings not saved: " << written.error().text() << "\n";
}

Result<std::unique_ptr<Service>> Service::open(const std::filesystem::path& folder)
{
    auto service = std::make_unique<Service>();
    auto deploy = api::DeployConfig::load((folder / "telvarix.deploy.ini").string());
    if (!deploy)
        return deploy.error();
    service->deploy = std::move(*deploy);
    service->settingsFile = std::make_unique<platform::SettingsFile>(
        platform::SettingsFile::pathIn(QString::fromStdWString(folder.wstring())), service->protector);
    service->settings = service->settingsFile->load();
    service->session.httphead = settings::serverAddress(service->settings, service->deploy.apiHost);
    service->session.pPrintidstr = service->settings.printid;
    service->api = std::make_unique<api::ApiClient>(service->transport, service->session, service->deploy.protocol,
        service->clock);
    return service;
}

void selectOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

std::string applyInputRule(const std::string& text, int maxLength)
{
    return QString::fromStdString(text).toUpper().left(maxLength).toStdString();
}

void listPorts(const api::PrintPortList& ports, std::ostream& out)
{
    if (ports.empty()) {
        out << "the account has no print port\n";
        return;
    }
    out << "print ports of the account (choose one with --port PRTID):\n";
    for (const auto& port : ports.items())
        out << "  " << port.id << "  " << port.name << "\n";
}

} // namespace tarnvel::cli
