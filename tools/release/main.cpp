// tarnvel-release: publishes an update of the print service.
//
//   tarnvel-release sign --key PRIVATE.pem --version A.B.C.D --notes TEXT --out DIR FILE...
//   tarnvel-release public-key --key PRIVATE.pem
//
// "sign" copies the files into DIR and writes DIR/telvarix.inf, signed with the key; any plain
// HTTP server that serves DIR on port 8080 is then an upgrade host. "public-key" prints the
// Base64 of the raw public key, the value of [upgrade] public_key in telvarix.deploy.ini.

#include "core/api/envelope.h"
#include "platform/upgrade/upgradeinfo.h"
#include "tools/release/releaseerror.h"
#include "tools/release/releasekey.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tarnvel;

// Printed to standard error when the command line cannot be used, and to standard output when help
// was asked for.
const char* const Usage = "usage: tarnvel-release sign --key PRIVATE.pem --version A.B.C.D --notes TEXT --out DIR FILE...\n"
                          "       tarnvel-release public-key --key PRIVATE.pem\n";

// Holds the values for both commands. A string stays empty when its option was not given, so each
// command has to test for the ones it needs.
struct Arguments {
    std::string key;
    std::string version;
    std::string notes;
    // Tells a missing --notes from an empty one: `--notes ""` is accepted by sign, leaving the
    // option out is not.
    bool hasNotes = false;
    std::string out;
    std::vector<std::string> files;
};

// Starts at argv[2] because argv[1] is the command. An option takes the next argument whatever it
// looks like, a repeated option overwrites the earlier value, and whatever does not begin with two
// dashes counts as a file. When it returns false the message has been printed already.
bool parseArguments(int argc, char** argv, Arguments& args)
{
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--key" && hasValue) {
            args.key = argv[++i];
        } else if (arg == "--version" && hasValue) {
            args.version = argv[++i];
        } else if (arg == "--notes" && hasValue) {
            args.notes = argv[++i];
            args.hasNotes = true;
        } else if (arg == "--out" && hasValue) {
            args.out = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            // A known option reaches this branch too when it stands last: with `--out` as the
            // final argument hasValue is false, so none of the tests above match.
            std::cerr << "tarnvel-release: unknown option or missing value: " << arg << "\n";
            return false;
        } else {
            args.files.push_back(arg);
        }
    }
    return true;
}

// Opens in binary mode so that the size and hash taken in sign, and the copy written there, come
// from the bytes as they are on disk, without newline translation.
Result<std::string> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return makeError(release::ReleaseError::Read, "cannot read", path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int publicKey(const Arguments& args)
{
    auto key = release::ReleaseKey::load(args.key);
    if (!key) {
        std::cerr << "tarnvel-release: " << key.error().text() << "\n";
        return 1;
    }
    std::cout << api::base64Encode(key->publicKey()) << "\n";
    return 0;
}

// Returns 2 for arguments that cannot be used and 1 when the key, a file or the final check fails.
// The info file is written last, once the files are in place, the list is signed and the text has
// passed the check.
int sign(const Arguments& args)
{
    // The version is not tested here; an absent one is an empty string and is left to
    // Version::parse below.
    if (args.key.empty() || args.out.empty() || !args.hasNotes || args.files.empty()) {
        std::cerr << Usage;
        return 2;
    }
    const auto version = upgrade::Version::parse(args.version);
    if (!version) {
        std::cerr << "tarnvel-release: --version must be A.B.C.D (four numbers)\n";
        return 2;
    }
    auto key = release::ReleaseKey::load(args.key);
    if (!key) {
        std::cerr << "tarnvel-release: " << key.error().text() << "\n";
        return 1;
    }

    upgrade::UpgradeInfo info;
    info.version = *version;
    info.notes = args.notes;
    std::error_code error;
    // The error is not read here. A directory that could not be made surfaces below as a failed
    // write of the first file.
    fs::create_directories(args.out, error);
    std::set<std::string> names;
    for (const std::string& name : args.files) {
        const fs::path source(name);
        auto bytes = readFile(source);
        if (!bytes) {
            std::cerr << "tarnvel-release: " << bytes.error().text() << "\n";
            return 1;
        }
        upgrade::UpdateFile file { source.filename().string(), bytes->size(), upgrade::sha256Hex(*bytes) };
        // Files are published under their bare name, so a/setup.exe and b/setup.exe would both
        // become DIR/setup.exe. The second is refused here, before it can overwrite the copy of
        // the first.
        if (!names.insert(file.path).second) {
            std::cerr << "tarnvel-release: " << file.path << " given twice\n";
            return 2;
        }
        info.files.push_back(file);
        const fs::path target = fs::path(args.out) / file.path;
        // A FILE that already lies in DIR is its own target, and opening it with trunc would empty
        // the publisher's source, so the copy is skipped. For a target that does not exist yet,
        // equivalent returns false and the file is written.
        if (!fs::equivalent(source, target, error)) {
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out << *bytes;
            // Bytes may still sit in the stream's buffer after the output. Flushing here brings a
            // full disk to light while it can be reported; the destructor would drop the error.
            if (!out.flush()) {
                std::cerr << "tarnvel-release: cannot write " << target.string() << "\n";
                return 1;
            }
        }
    }

    // Needs the complete info: what is added or changed after this point would go into the file
    // without being part of what was signed.
    auto signature = key->sign(upgrade::canonicalForm(info));
    if (!signature) {
        std::cerr << "tarnvel-release: " << signature.error().text() << "\n";
        return 1;
    }
    // Read back through the rules the stations apply: a name they would refuse (a template, the
    // settings) or a path they cannot fetch fails here, before anything is published.
    const std::string text = upgrade::writeInfoFile(info, *signature);
    if (auto check = upgrade::parseInfoFile(text); !check) {
        std::cerr << "tarnvel-release: " << check.error().text() << "\n";
        return 1;
    }
    const fs::path infoPath = fs::path(args.out) / "telvarix.inf";
    std::ofstream out(infoPath, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
        std::cerr << "tarnvel-release: cannot write " << infoPath.string() << "\n";
        return 1;
    }
    std::cout << "signed " << info.version.text() << ": " << infoPath.string() << " (" << info.files.size()
              << " file" << (info.files.size() == 1 ? "" : "s") << ")\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::cout << Usage;
        return 0;
    }
    Arguments args;
    if (!parseArguments(argc, argv, args))
        return 2;
    // Without --key this test fails and control runs on to the usage text at the end, whereas sign
    // checks its own arguments.
    if (command == "public-key" && !args.key.empty())
        return publicKey(args);
    if (command == "sign")
        return sign(args);
    std::cerr << Usage;
    return 2;
}
