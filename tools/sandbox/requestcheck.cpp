/*
 * Decides whether one request is accepted by unwrapping it in layers: form fields, signature
 * block, encrypted payload, then the signature itself. The order is fixed, because the payload key
 * is derived from the block and the signed ids and timestamp are read out of it. The first failed
 * check ends the work through refuse(), and the journal entry keeps what had been read up to then.
 * Login actions use a shorter block and finish after the payload; other actions must also carry a
 * signature that can be recomputed here.
 */
#include "core/api/envelope.h"
#include "tools/sandbox/state.h"

#include <regex>

namespace tarnvel::sandbox {

namespace {

bool isLoginAction(const std::string& action)
{
    return action == "getaccregbyname" || action == "employelogin";
}

const std::regex& sessionBlockPattern()
{
    // The whole block must match, including member order and the absence of spaces. Ids may not
    // have leading zeros ("0" passes, "007" does not), so their text equals std::to_string() of
    // the number.
    static const std::regex pattern(
        R"re(^\{"maccid":(0|[1-9][0-9]*),"userid":(0|[1-9][0-9]*),"timestamp":"([0-9]{12})","signature":"([0-9A-F]{32})"\}$)re");
    return pattern;
}

const std::regex& loginBlockPattern()
{
    static const std::regex pattern(R"re(^\{"timestamp":"([0-9]{12})"\}$)re");
    return pattern;
}

bool refuse(JournalEntry& entry, std::string message)
{
    entry.accepted = false;
    entry.refusal = std::move(message);
    return false;
}

std::string signature(const api::ProtocolConstants& c, const std::string& userid,
    const std::string& timestamp, const std::string& accesskey, const std::string& accid)
{
    // The parts are joined without separators and in this order, so any change of order gives a
    // different digest.
    return api::StrMD5(c.signatureSalt + userid + timestamp + accesskey + accid);
}

// The ids as the client held them: an id written as 0 in the block was either "0" or empty.
std::vector<std::string> heldForms(const std::string& id)
{
    if (id == "0")
        return { "", "0" };
    return { id };
}

} // namespace

bool verifyRequest(const ServerState& state, const std::string& action, const std::string& body,
    JournalEntry& entry, Verified& verified)
{
    auto fields = api::formDecode(body);
    if (!fields)
        return refuse(entry, "请求格式错误");
    std::string data;
    std::string sign;
    bool hasData = false;
    bool hasSign = false;
    // When a field is repeated, its first occurrence counts and later ones are ignored.
    for (const api::FormField& f : *fields) {
        if (f.name == "data" && !hasData) {
            data = f.value;
            hasData = true;
        } else if (f.name == "sign" && !hasSign) {
            sign = f.value;
            hasSign = true;
        }
    }
    if (!hasData || !hasSign)
        return refuse(entry, "缺少参数data或sign");
    auto block = api::base64Decode(sign);
    if (!block)
        return refuse(entry, "签名格式错误");
    // Stored before the form check, so that the journal shows the block of a refused request too.
    entry.block = *block;

    std::smatch match;
    const bool login = isLoginAction(action);
    if (!std::regex_match(entry.block, match, login ? loginBlockPattern() : sessionBlockPattern()))
        return refuse(entry, "签名格式错误");

    const std::string key = api::deriveKey(state.options.constants, entry.block);
    auto payload = api::decryptPayload(data, key);
    if (!payload)
        return refuse(entry, "数据解密失败");
    entry.payload = *payload;
    // Checked on the raw text before parsing: the version must be the first member, written
    // exactly like this, and either followed by another member or alone in the object.
    if (!entry.payload.starts_with(R"({"quvesh":"20150107",)")
        && entry.payload != R"({"quvesh":"20150107"})")
        return refuse(entry, "协议版本错误");
    // Parsing without exceptions gives a discarded value for malformed text, which the next test
    // turns into a refusal.
    verified.payload = Json::parse(entry.payload, nullptr, false);
    if (verified.payload.is_discarded() || !verified.payload.is_object())
        return refuse(entry, "数据格式错误");
    // No session exists yet at login, so verified keeps its zero ids and null session.
    if (login) {
        entry.accepted = true;
        return true;
    }

    const std::string maccid = match[1].str();
    const std::string userid = match[2].str();
    const std::string timestamp = match[3].str();
    const std::string sig = match[4].str();
    verified.accid = std::stoll(maccid);
    verified.userid = std::stoll(userid);
    const api::ProtocolConstants& c = state.options.constants;

    // A session this server issued, for this account and user.
    for (const IssuedSession& s : state.sessions) {
        if (s.accid != verified.accid || s.userid != verified.userid)
            continue;
        if (signature(c, userid, timestamp, s.accesskey, maccid) == sig) {
            // Points into state.sessions, so it holds only until a session is added or the list is
            // cleared.
            verified.session = &s;
            entry.accepted = true;
            return true;
        }
    }
    // The print-port list is read right after the account look-up, before any login (no user,
    // no key), or with the session of an earlier login when the operator changed the account.
    if (action == "printsetlistx") {
        // With both ids written as 0, four pairs are tried: each of "" and "0" for the account
        // with each of "" and "0" for the user. An empty user is tried with an empty key;
        // otherwise the session is matched by user alone, whatever its account. verified.session
        // stays null on both ways out.
        for (const std::string& a : heldForms(maccid)) {
            for (const std::string& u : heldForms(userid)) {
                if (u.empty() && signature(c, u, timestamp, "", a) == sig) {
                    entry.accepted = true;
                    return true;
                }
                for (const IssuedSession& s : state.sessions) {
                    if (std::to_string(s.userid) == u
                        && signature(c, u, timestamp, s.accesskey, a) == sig) {
                        entry.accepted = true;
                        return true;
                    }
                }
            }
        }
    }
    if (verified.userid == 0 && action != "printsetlistx")
        return refuse(entry, "未登录，请先登录");
    return refuse(entry, "签名验证失败");
}

} // namespace tarnvel::sandbox
