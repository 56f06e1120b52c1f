#pragma once

#include "tools/sandbox/business.h"
#include "tools/sandbox/sandbox.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

// The sandbox's mutable state and the steps of one API request. Everything here runs under the
// server's lock; the HTTP layer only waits (delay faults) and writes outside it.
namespace tarnvel::sandbox {

using Json = nlohmann::json;

struct IssuedSession {
    std::int64_t accid = 0;
    std::int64_t userid = 0;
    std::string accesskey;
    std::string accesskey0;
    std::string epno;
};

struct InstalledFault {
    Fault fault;
    int seen = 0; // calls of the action since the fault was added
};

struct ServerState {
    Options options;
    Business business;
    std::vector<QueuedJob> queue;
    std::int64_t nextJobId = 700001;
    std::vector<IssuedSession> sessions;
    int issuedCount = 0;
    std::vector<JournalEntry> journal;
    std::int64_t nextSeq = 1;
    std::vector<InstalledFault> faults;
    std::mt19937_64 faultDraws; // seeded with options.seed: which calls a fault with a rate hits
    ListMode lists = ListMode::Mixed;
    std::string url;
    // The generated documents never change, so their rows are built once per document,
    // aggregation, order and layout.
    std::map<std::tuple<std::int64_t, int, int, bool>, std::vector<Json>> rowCache;
};

// A request that passed the envelope checks.
struct Verified {
    Json payload; // the decrypted payload, parsed
    std::int64_t accid = 0; // the block's maccid (session form)
    std::int64_t userid = 0; // the block's userid (session form)
    const IssuedSession* session = nullptr; // the session whose key signed the block, if any
};

struct ApiResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    int delayMs = 0;
    bool drop = false;
};

// Decodes and checks one request (form body, block form, key, payload, signature). Fills the
// journal entry's block and payload as far as they could be read; false with entry.refusal set
// when the request is refused.
bool verifyRequest(const ServerState& state, const std::string& action, const std::string& body,
    JournalEntry& entry, Verified& verified);

// Carries out an accepted request and returns its answer.
Json runAction(ServerState& state, const std::string& action, const Verified& request);
bool isKnownAction(const std::string& action);

// The whole request: check, journal, faults, action.
ApiResponse handleApiRequest(
    ServerState& state, const std::string& action, const std::string& body);

// Changes an answer as a fault says (member faults, status, body, delay).
void applyFault(const Fault& fault, Json& answer, ApiResponse& response);
// The first installed fault for this call of the action, counting the call for every fault of it.
std::optional<Fault> nextFault(ServerState& state, const std::string& action);

IssuedSession& issueSession(ServerState& state, const Account& account, const Employee& employee);
std::string deviceNumber(const api::ProtocolConstants& constants, const std::string& epno);
std::vector<QueuedJob> demoJobs(ServerState& state);
Result<QueuedJob> makeJob(ServerState& state, const JobRequest& request);

// The detail rows (or size-across rows) of a document, built on first use.
const std::vector<Json>& documentRows(
    ServerState& state, const Document& doc, int hzfs, int sortfs, bool across);

// A list member as the server sends it: the array, or a string holding its JSON text.
bool sendsListAsText(const ServerState& state, const std::string& salt);
Json listValue(const Json& array, bool asText);

} // namespace tarnvel::sandbox
