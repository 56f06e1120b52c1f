#pragma once

namespace httplib {
class Server;
}

namespace tarnvel::sandbox {

class Sandbox;

// The admin HTTP interface under /admin on the sandbox's own loopback port
// (tools/sandbox/README.md): queue, journal, faults, list mode, reset, documents, sessions.
void installAdminRoutes(httplib::Server& server, Sandbox& sandbox);
// The simulated printers' part of it: /admin/printers (printeradmin.cpp).
void installPrinterRoutes(httplib::Server& server, Sandbox& sandbox);

} // namespace tarnvel::sandbox
