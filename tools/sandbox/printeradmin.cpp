/*
 * Answers the HTTP requests that inspect the simulated printers, put a fault on one or clear its
 * record. Each handler asks the sandbox for its attached printers anew, so a printer attached
 * after the routes were installed is found as well. A route for one printer takes the protocol
 * name from the path, looks the printer up and answers with its state after the change. Errors
 * come back as a JSON object with an "error" text and status 400.
 */
#include "tools/sandbox/admin.h"
#include "tools/sandbox/sandbox.h"
#include "tools/sandbox/simulatedprinter.h"

#include <httplib.h>

namespace tarnvel::sandbox {

namespace {

    using Json = nlohmann::json;

    void reply(httplib::Response& res, const Json& body, int status = 200)
    {
        res.status = status;
        // Text from a printer's stream is made readable when it is recorded; replacing here too
        // keeps a stray byte from ending the answer.
        res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
            "application/json; charset=utf-8");
    }

    void fail(httplib::Response& res, const std::string& message, int status = 400)
    {
        reply(res, Json { { "error", message } }, status);
    }

    // Returns nullptr when no attached printer speaks the protocol.
    SimulatedPrinter* printerOf(Sandbox& sandbox, const std::string& name)
    {
        for (SimulatedPrinter* printer : sandbox.printers())
            if (printersim::protocolName(printer->protocol()) == name)
                return printer;
        return nullptr;
    }

    // httplib matches this as a regular expression against the whole path. The group becomes
    // matches[1]; another name matches no route and does not reach the handlers.
    constexpr const char* PrinterPath = R"(/admin/printers/(escpos|tspl|zpl))";

} // namespace

void installPrinterRoutes(httplib::Server& server, Sandbox& sandbox)
{
    server.Get("/admin/printers", [&sandbox](const httplib::Request&, httplib::Response& res) {
        Json printers = Json::array();
        for (const SimulatedPrinter* printer : sandbox.printers())
            printers.push_back(printer->toJson());
        reply(res, printers);
    });
    server.Get(PrinterPath, [&sandbox](const httplib::Request& req, httplib::Response& res) {
        SimulatedPrinter* printer = printerOf(sandbox, req.matches[1]);
        if (!printer)
            return fail(
                res, "no such printer (start with --" + std::string(req.matches[1]) + "-port)");
        reply(res, printer->toJson());
    });
    server.Post(PrinterPath, [&sandbox](const httplib::Request& req, httplib::Response& res) {
        SimulatedPrinter* printer = printerOf(sandbox, req.matches[1]);
        if (!printer)
            return fail(
                res, "no such printer (start with --" + std::string(req.matches[1]) + "-port)");
        // Parsing is told not to throw: broken JSON gives a discarded value, which the next test
        // refuses. An empty body counts as an empty object and still goes through
        // printerFaultFromJson.
        const Json body = req.body.empty() ? Json::object() : Json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return fail(res, "the body is not a JSON object");
        auto fault = printerFaultFromJson(body);
        if (!fault)
            return fail(res, fault.error().text());
        if (auto done = printer->setFault(*fault); !done)
            return fail(res, done.error().text());
        reply(res, printer->toJson());
    });
    // The suffix adds no group, so the protocol name is still matches[1].
    server.Delete(std::string(PrinterPath) + "/jobs",
        [&sandbox](const httplib::Request& req, httplib::Response& res) {
            SimulatedPrinter* printer = printerOf(sandbox, req.matches[1]);
            if (!printer)
                return fail(
                    res, "no such printer (start with --" + std::string(req.matches[1]) + "-port)");
            printer->clearRecord();
            reply(res, printer->toJson());
        });
}

} // namespace tarnvel::sandbox
