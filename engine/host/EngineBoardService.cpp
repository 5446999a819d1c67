/*
 * Keeps one process-wide service pointer, null until set; replacing it deletes nothing.
 */
#include "engine/host/EngineBoardService.h"

namespace {

EngineBoardService* g_pBoards = nullptr;

} // namespace

void SetEngineBoardService(EngineBoardService* service)
{
    g_pBoards = service;
}

EngineBoardService* GetEngineBoardService()
{
    return g_pBoards;
}
