#pragma once
// A loopback web server for the web view's tests: python3's http.server over a folder of test pages (a page with
// text, a picture, a style sheet and links; a second page; a picture), and beside it a server that takes every
// connection and never answers. Both on 127.0.0.1, ports chosen by the system; every request is logged.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/Time.h"
#include "tests/support/TempFolder.h"

namespace webfixture {

// Writes the pages, a 24 x 24 blue PNG, then serves; prints "<port> <stall port>" once listening.
const char SERVER_SCRIPT[] = R"PY(
import http.server, socketserver, socket, struct, sys, threading, zlib, os, time
root = sys.argv[1]
def png(w, h, rgb):
    raw = b''.join(b'\x00' + bytes(rgb) * w for _ in range(h))
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + \
        chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(os.path.join(root, 'blue.png'), 'wb').write(png(24, 24, (0, 0, 255)))
class Quiet(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k): super().__init__(*a, directory=root, **k)
    def log_message(self, fmt, *args):
        with open(os.path.join(root, 'requests.log'), 'a') as f: f.write(self.path + '\n')
    def do_GET(self):
        if self.path.startswith('/moved'):
            self.send_response(302); self.send_header('Location', 'http://127.0.0.2:9/elsewhere.html'); self.end_headers()
            self.log_message('%s', self.path); return
        return super().do_GET()
class Server(socketserver.ThreadingMixIn, http.server.HTTPServer): daemon_threads = True
web = Server(('127.0.0.1', 0), Quiet)
stall = socket.socket(); stall.bind(('127.0.0.1', 0)); stall.listen(16)
held = []
def hold():
    while True:
        c, _ = stall.accept(); held.append(c)
threading.Thread(target=hold, daemon=True).start()
print(web.server_address[1], stall.getsockname()[1], flush=True)
web.serve_forever()
)PY";

class WebServer {
public:
    bool Start()
    {
        if (folder.Path().empty()) return false;
        std::ofstream(folder.File("server.py")) << SERVER_SCRIPT;
        int out[2];
        if (pipe(out) != 0) return false;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execlp("python3", "python3", folder.File("server.py").c_str(), folder.Path().c_str(), nullptr);
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        if (!f) return false;
        const bool ok = std::fscanf(f, "%d %d", &port, &stallPort) == 2;
        std::fclose(f);
        return ok;
    }
    ~WebServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    void Page(const std::string& name, const std::string& utf8) { std::ofstream(folder.File(name)) << utf8; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
    std::string Requests() const
    {
        std::ifstream in(folder.File("requests.log"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempFolder folder;
    int port = 0;
    int stallPort = 0;

private:
    pid_t m_pid = -1;
};

} // namespace webfixture
