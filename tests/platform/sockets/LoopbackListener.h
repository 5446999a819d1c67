#pragma once
// A loopback listener made with POSIX calls, so that the socket layer is checked against the system's own sockets.
// Include the POSIX headers before any platform header: the platform header leaves their macros alone.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/Types.h"

struct LoopbackListener {
    int fd = -1;
    USHORT port = 0;
    LoopbackListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        struct ::sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<struct ::sockaddr*>(&a), sizeof(a));
        ::listen(fd, 4);
        socklen_t n = sizeof(a);
        ::getsockname(fd, reinterpret_cast<struct ::sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~LoopbackListener() { ::close(fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int Accept() { return ::accept(fd, nullptr, nullptr); }
};
