#pragma once
// Setting a player's protection password in the players' database from outside a running server (the server's
// program reads it from its standard input): checked for its form, then kept only as a salted hash.

#include <cstdint>
#include <string>

// False, with the reason, for a password that is not one to eight digits, an unknown player or a database error.
bool StoreProtectionPassword(const std::string& strDatabase, int32_t nUserId, const std::string& strPassword,
                             std::string& strError);
