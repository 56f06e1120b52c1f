/*
 * Reads, writes and checks the text that describes an update. parseInfoFile() goes through it line
 * by line, stops at the first error and leaves file lines to parseFileLine(), which applies the
 * rules for paths, sizes, hashes and names. canonicalForm() turns the parsed data back into text
 * with one fixed layout, and writeInfoFile() adds the signature to it. Parsing checks only the
 * signature's length; whether it matches is a separate step, verifySignature(), on the bytes the
 * caller gives it.
 */
#include "platform/upgrade/upgradeinfo.h"

#include "core/api/envelope.h"
#include "core/common/textlines.h"
#include "platform/platformerror.h"

#include <openssl/evp.h>

#include <charconv>
#include <memory>
#include <set>

namespace tarnvel::upgrade {

namespace {

constexpr std::string_view FormatLine = "1";
// Inclusive: a size of 4294967296 bytes still passes.
constexpr std::uint64_t MaxFileSize = 4ULL << 30; // a program file, not a disk image

// Changes A to Z only and leaves other bytes alone, so name checks do not depend on the locale.
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Refuses empty text, signs and spaces, so the from_chars calls below start with a digit and use
// up the whole text.
bool isDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What follows ".so" in a library's name: nothing, or dot-separated numbers (".6", ".6.4.2").
bool isLibraryVersion(std::string_view version)
{
    std::size_t i = 0;
    while (i < version.size()) {
        if (version[i] != '.')
            return false;
        // Steps over the dot and remembers where the number must begin. If no digit follows, i has
        // not moved: ".6." fails at its end and "..6" at its second dot.
        const std::size_t digits = ++i;
        while (i < version.size() && version[i] >= '0' && version[i] <= '9')
            ++i;
        if (i == digits)
            return false;
    }
    return true;
}

bool isSegmentChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
        || c == '-';
}

// Accepts relative paths with "/" between the segments. A backslash or a colon is not a segment
// character, so Windows separators and drive letters fail as well.
bool isSafePath(std::string_view path)
{
    if (path.empty() || path.size() > 200)
        return false;
    std::size_t start = 0;
    // "<=" lets a trailing slash show up as an empty segment: for "lib/" start becomes 4, equal to
    // the size, and the path is refused. For "lib" start also becomes 4, but the size is 3 and the
    // loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        for (const char c : segment)
            if (!isSegmentChar(c))
                return false;
        start = end + 1;
    }
    return true;
}

// Empty text passes; the caller checks the length of 64 first.
bool isLowerHex(std::string_view text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Keeps the notes on one line, since a raw line break would begin a new key. The backslash is
// doubled so that a backslash typed before an "n" is not read back as a line break.
std::string escapeNotes(std::string_view notes)
{
    std::string out;
    out.reserve(notes.size());
    for (const char c : notes) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// The reverse of escapeNotes(). An escape it does not write, or a lone backslash at the end, gives
// nullopt instead of a guess.
std::optional<std::string> unescapeNotes(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

Result<UpdateFile> parseFileLine(std::string_view value, const std::string& where)
{
    const std::size_t first = value.find(' ');
    // Without a first space, second is npos too, so the test below covers both. A third space is
    // refused, which leaves exactly three fields.
    const std::size_t second = first == std::string_view::npos ? first : value.find(' ', first + 1);
    if (second == std::string_view::npos || value.find(' ', second + 1) != std::string_view::npos)
        return makeError(platform::PlatformError::BadFile, "a file line is \"file=PATH SIZE SHA256\"", where);
    UpdateFile file;
    file.path = std::string(value.substr(0, first));
    const std::string_view size = value.substr(first + 1, second - first - 1);
    file.sha256 = std::string(value.substr(second + 1));
    if (!isSafePath(file.path))
        return makeError(platform::PlatformError::BadFile, "unsafe or malformed path", where);
    // Twelve digits cannot overflow 64 bits. A leading zero is refused because canonicalForm()
    // writes the number without it: "007" would come back as "7".
    if (!isDigits(size) || size.size() > 12 || (size.size() > 1 && size.front() == '0'))
        return makeError(platform::PlatformError::BadFile, "size is not a number", where);
    std::from_chars(size.data(), size.data() + size.size(), file.size);
    if (file.size > MaxFileSize)
        return makeError(platform::PlatformError::BadFile, "file too large", where);
    if (file.sha256.size() != 64 || !isLowerHex(file.sha256))
        return makeError(platform::PlatformError::BadFile, "sha-256 must be 64 lower-case hex digits", where);
    // Tested before the program file rule, so that "telvarix.ini" is reported as protected and not
    // merely as no program file. Both rules judge the name without its folders.
    if (isProtectedName(file.installName()))
        return makeError(platform::PlatformError::ProtectedFile, "an update may not replace " + file.installName(), where);
    if (!isProgramFileName(file.installName()))
        return makeError(platform::PlatformError::NotProgramFile,
            "an update brings only the program's executables and libraries, not " + file.installName(), where);
    return file;
}

} // namespace

std::optional<Version> Version::parse(std::string_view text)
{
    Version version;
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t end = text.find('.', start);
        // The last part runs to the end of the text and may hold no further dot. "1.2.3" already
        // fails at the third part, which needs a dot after it.
        if (i == 3) {
            if (end != std::string_view::npos)
                return std::nullopt;
            end = text.size();
        } else if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view part = text.substr(start, end - start);
        if (!isDigits(part) || part.size() > 9)
            return std::nullopt;
        std::from_chars(part.data(), part.data() + part.size(), version.parts[i]);
        start = end + 1;
    }
    return version;
}

std::string Version::text() const
{
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "."
        + std::to_string(parts[3]);
}

// Folders in the path do not count: "a/libX.so.6" gives "libX.so.6".
std::string UpdateFile::installName() const
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isProtectedName(std::string_view name)
{
    // Compared in lower case, because Windows treats names that differ only in case as one file.
    const std::string lower = asciiLower(name);
    const auto endsWith = [&](std::string_view tail) { return std::string_view(lower).ends_with(tail); };
    // The files the program keeps for itself, with the names of their temporary and side files
    // ("telvarix.journal.new", "telvarix.history.db-wal", the key's temporary copy).
    for (const std::string_view kept :
        { "telvarix.ini", "telvarix.deploy.ini", "telvarix.journal", "telvarix.history.db", "telvarix.key" }) {
        // The size test comes first, as the character after the kept name is looked at next.
        // "telvarix.ini.bak" counts as a side file; "telvarix.initial" does not, since a "t"
        // follows.
        const bool sideFile = lower.size() > kept.size() && lower.starts_with(kept)
            && (lower[kept.size()] == '.' || lower[kept.size()] == '-');
        if (lower == kept || sideFile)
            return true;
    }
    return endsWith(".fr5") || endsWith(".lock") || endsWith(".rmlock");
}

bool isProgramFileName(std::string_view name)
{
    std::string lower = asciiLower(name);
    if (lower.ends_with(".dll"))
        return lower.size() > 4;
    // "libX.so" and the versioned names of the same library, "libX.so.6" or "libX.so.6.4.2".
    const std::size_t so = lower.rfind(".so");
    // Something must stand before ".so", and only a version may follow: "libx.so.6" passes,
    // "libx.so.conf" does not.
    if (so != std::string::npos && so > 0 && isLibraryVersion(std::string_view(lower).substr(so + 3)))
        return true;
    // With ".exe" cut off, one list of names serves Windows and the other systems; "setup.exe"
    // becomes "setup" and is refused.
    if (lower.ends_with(".exe"))
        lower.resize(lower.size() - 4);
    return lower == "telvarix" || lower == "telvarix-cli" || lower == "tarnvel-designer";
}

// Comments, blank lines and the key order of a parsed file leave no trace here, but the order of
// the files does. Any change to this layout gives other bytes for the same information, so
// signatures made over the old form would no longer match.
std::string canonicalForm(const UpgradeInfo& info)
{
    std::string out = "format=" + std::string(FormatLine) + "\n";
    out += "version=" + info.version.text() + "\n";
    out += "notes=" + escapeNotes(info.notes) + "\n";
    for (const UpdateFile& file : info.files)
        out += "file=" + file.path + " " + std::to_string(file.size) + " " + file.sha256 + "\n";
    return out;
}

// Takes the signature as raw bytes and checks nothing; parseInfoFile() accepts the result only if
// they number 64. It skips the first line as a comment.
std::string writeInfoFile(const UpgradeInfo& info, std::string_view signature)
{
    return "; telvarix upgrade information: signed, any change breaks the signature\n" + canonicalForm(info)
        + "signature=" + api::base64Encode(signature) + "\n";
}

Result<SignedInfo> parseInfoFile(std::string_view text)
{
    SignedInfo result;
    std::set<std::string> seen;
    std::set<std::string> names;
    bool hasFormat = false;
    bool hasVersion = false;
    bool hasNotes = false;
    bool hasSignature = false;
    std::size_t lineNo = 0;
    for (const std::string_view line : textLines(text)) {
        ++lineNo;
        const std::string where = "line " + std::to_string(lineNo);
        if (line.empty() || line.front() == ';')
            continue;
        // Split at the first "=", so a value may contain more of them: the Base64 of a 64-byte
        // signature ends in "==".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return makeError(platform::PlatformError::BadLine, "expected key=value", where);
        const std::string key(line.substr(0, eq));
        const std::string_view value = line.substr(eq + 1);
        // "file" is the only key that may repeat.
        if (key != "file" && !seen.insert(key).second)
            return makeError(platform::PlatformError::DuplicateKey, key + " given twice", where);
        if (key == "format") {
            if (value != FormatLine)
                return makeError(platform::PlatformError::BadFormat, "unknown information file format", where);
            hasFormat = true;
        } else if (key == "version") {
            const auto version = Version::parse(value);
            if (!version)
                return makeError(platform::PlatformError::BadVersion, "version must be A.B.C.D", where);
            result.info.version = *version;
            hasVersion = true;
        } else if (key == "notes") {
            auto notes = unescapeNotes(value);
            if (!notes)
                return makeError(platform::PlatformError::BadNotes, "bad escape in notes", where);
            result.info.notes = std::move(*notes);
            hasNotes = true;
        } else if (key == "file") {
            auto file = parseFileLine(value, where);
            if (!file)
                return file.error();
            // Compared by install name: "a/telvarix" and "b/telvarix" are different paths but
            // would end up as the same file.
            if (!names.insert(file->installName()).second)
                return makeError(platform::PlatformError::DuplicateFile, file->installName() + " listed twice", where);
            result.info.files.push_back(std::move(*file));
        } else if (key == "signature") {
            auto signature = api::base64Decode(value);
            if (!signature || signature->size() != 64)
                return makeError(platform::PlatformError::BadSignature, "signature must be the Base64 of 64 bytes", where);
            result.signature = std::move(*signature);
            hasSignature = true;
        } else {
            return makeError(platform::PlatformError::UnknownKey, "unknown key " + key, where);
        }
    }
    // Flags are needed because an empty value can be valid: "notes=" counts as given. No line is
    // named, as the error concerns the whole text.
    if (!hasFormat || !hasVersion || !hasNotes || !hasSignature || result.info.files.empty())
        return makeError(platform::PlatformError::Incomplete, "format, version, notes, signature and at least one file are required");
    return result;
}

// Gives lower-case digits, the form parseFileLine() demands, so the two can be compared as plain
// strings.
std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char Hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xAF becomes "af".
        out += Hex[digest[i] >> 4];
        out += Hex[digest[i] & 0x0F];
    }
    return out;
}

// Checks an Ed25519 signature. The key is the raw 32 bytes, not PEM or DER; wrong lengths and
// failures in OpenSSL give false, like a signature that does not match.
bool verifySignature(std::string_view publicKey, std::string_view message, std::string_view signature)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()),
        EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest stays null because Ed25519 hashes the message itself; OpenSSL refuses a digest
    // named here.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL may return a negative value on errors, which would count as
    // true in a plain test.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
               signature.size(), reinterpret_cast<const unsigned char*>(message.data()), message.size())
        == 1;
}

} // namespace tarnvel::upgrade
