#pragma once
// One message as it crosses from the socket thread to the thread that handles it.
// A posted NetPacketHead / NetMessage pair belongs to the receiver; `delete` frees a message with its body.

#include <cstddef>

#include "platform/base/Types.h"

// The 24 bytes in front of every plain message on the wire.
struct NetMessageHeader {
    DWORD dwReserved0;
    DWORD dwMessageId; // request id, result code or notification id
    DWORD dwReserved[4];
};
static_assert(sizeof(NetMessageHeader) == 24);
static_assert(offsetof(NetMessageHeader, dwMessageId) == 4);

struct NetPacketHead {
    DWORD dwSocket;
    DWORD dwSequence;
    DWORD dwNeedReply;
    DWORD dwConnectionId;
};
static_assert(sizeof(NetPacketHead) == 16);

// Made by the connection itself, never sent by a peer.
constexpr DWORD NET_MSG_CLOSED = 1;
constexpr DWORD NET_MSG_ERROR = 2;

struct NetMessage {
    NetMessageHeader header{};
    DWORD dwBodyLength = 0;
    BYTE* pBody = nullptr; // exactly dwBodyLength bytes, owned; null when the length is 0

    NetMessage() = default;
    ~NetMessage();
    NetMessage(const NetMessage&) = delete;
    NetMessage& operator=(const NetMessage&) = delete;

    DWORD GetId() const { return header.dwMessageId; }
    // Null when the body cannot be allocated.
    static NetMessage* Create(DWORD dwMessageId, const void* pBody, DWORD dwBodyLength);
    NetMessage* Clone() const;
};
