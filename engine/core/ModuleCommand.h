#pragma once
// The engine's command bus: module ids, result codes, command numbers and the command record.
// Command parameters often carry pointers, so they are pointer-sized; these records never leave the process.

#include <cstdint>
#include <list>

#include "platform/base/Types.h"

// A number or a pointer, depending on the command.
using ModuleParam = UINT_PTR;
static_assert(sizeof(ModuleParam) == sizeof(void*), "command parameters carry pointers");

template <typename T> inline ModuleParam ToModuleParam(T* p)
{
    return reinterpret_cast<ModuleParam>(p);
}
template <typename T> inline T* FromModuleParam(ModuleParam v)
{
    return reinterpret_cast<T*>(v);
}

struct ModuleCommand {
    uint32_t target; // module id; 0 = the core itself
    uint32_t command;
    ModuleParam param1;
    ModuleParam param2;
};

// Commands posted for a later tick, in posting order.
using PendingCommandList = std::list<ModuleCommand>;

// Module ids.
constexpr uint32_t LUMADEX_MODULE_CORE = 0;
constexpr uint32_t LUMADEX_MODULE_RESOURCE = 1001;
constexpr uint32_t LUMADEX_MODULE_OBJECT = 1002;
constexpr uint32_t LUMADEX_MODULE_PAINT = 1003;
constexpr uint32_t LUMADEX_MODULE_MUSIC = 1004;
constexpr uint32_t LUMADEX_MODULE_INPUT = 1005;
// Target of error reports; no module has it.
constexpr uint32_t LUMADEX_MODULE_REPORT = 1010;

// Engine result codes.
constexpr int32_t LUMADEX_RETURN_OK = 10000;
constexpr int32_t LUMADEX_RETURN_MODULE_CRASH = -99999;
constexpr int32_t LUMADEX_RETURN_MODULE_INITIAL_FAILD = -99997;
constexpr int32_t LUMADEX_RETURN_NO_MODULE = -99998;

// Reports, addressed to LUMADEX_MODULE_REPORT.
constexpr uint32_t LUMADEX_REPORT_MODULE_FAULT = 1002;     // param1: uint32_t* id, or 0, or a text
constexpr uint32_t LUMADEX_REPORT_DUPLICATE_MODULE = 1003; // param1: uint32_t* id
constexpr uint32_t LUMADEX_REPORT_INIT_FAILED = 1004;      // param1: uint32_t* id
constexpr uint32_t LUMADEX_REPORT_QUEUE_OVERFLOW = 1005;   // param1: the id itself
constexpr uint32_t LUMADEX_REPORT_SCREEN_DEPTH = 1006;

// Core commands (target 0).
constexpr uint32_t LUMADEX_CMD_ENABLE_MODULE = 1008;  // param1: uint32_t* id
constexpr uint32_t LUMADEX_CMD_DISABLE_MODULE = 1009; // param1: uint32_t* id
constexpr uint32_t LUMADEX_CMD_LOAD_MODULE = 1010;    // param1: EngineModule*, loaded disabled and protected
constexpr uint32_t LUMADEX_CMD_UNLOAD_MODULE = 1011;  // param1: uint32_t* id

// Object module (1002).
constexpr uint32_t LUMADEX_CMD_DESTROY_OBJECT = 1015;    // param1: CEngineObject*
constexpr uint32_t LUMADEX_CMD_DISPATCH_AND_FREE = 1016; // param1: pooled EventRecord*
constexpr uint32_t LUMADEX_CMD_DISPATCH_EVENT = 1017;    // param1: EventRecord*
constexpr uint32_t LUMADEX_CMD_POST_EVENT = 1018;        // param1: EventRecord* (copied)
constexpr uint32_t LUMADEX_CMD_DISPATCH_NOTIFY = 1019; // param1: heap EventRecord*, param2: EventNotifyCompletion or 0
constexpr uint32_t LUMADEX_CMD_DISPATCH_INPUT = 1020;  // param1: input EventRecord*
constexpr uint32_t LUMADEX_CMD_OBJECT_CHANGED = 1021;  // param1: CEngineObject*
constexpr uint32_t LUMADEX_CMD_IGNORED_1022 = 1022;
constexpr uint32_t LUMADEX_CMD_ADD_TIMED_EVENT = 1023; // param1: TimedEvent*
constexpr uint32_t LUMADEX_CMD_BEGIN_GROUP = 1024;     // param1: EventGroup*
constexpr uint32_t LUMADEX_CMD_NEXT_GROUP = 1025;      // param1: EventGroup*
constexpr uint32_t LUMADEX_CMD_END_GROUP = 1026;
constexpr uint32_t LUMADEX_CMD_STOP_TIMED_EVENT = 1027;   // param1: the 64-bit timed-event id
constexpr uint32_t LUMADEX_CMD_STOP_GROUP = 1028;         // param1: EventGroup*
constexpr uint32_t LUMADEX_CMD_STOP_OBJECT_EVENTS = 1029; // param1: CEngineObject*
constexpr uint32_t LUMADEX_CMD_REDRAW_ALL = 1030;

// Paint module (1003).
constexpr uint32_t LUMADEX_CMD_DRAW_LIST = 1033; // param1: DrawBatch*, owned by the paint module from then on
constexpr uint32_t LUMADEX_CMD_PRESENT = 1034;
constexpr uint32_t LUMADEX_CMD_FREE_IMAGE = 1035; // param1: heap ImageRecord*, deleted by the paint module

// Resource module (1001).
constexpr uint32_t LUMADEX_CMD_ADD_FILE = 1038;         // param1: const char* path
constexpr uint32_t LUMADEX_CMD_ADD_FOLDER = 1039;       // param1: const char* path
constexpr uint32_t LUMADEX_CMD_LOAD_PACK = 1040;        // param1: const char* path
constexpr uint32_t LUMADEX_CMD_LOAD_PACK_MEMORY = 1041; // param1: pack bytes, param2: their length

// Input module (1005).
constexpr uint32_t LUMADEX_CMD_RELEASE_INPUT_EVENT = 1044; // param1: EventRecord*
constexpr uint32_t LUMADEX_CMD_ENABLE_INPUT = 1045;
constexpr uint32_t LUMADEX_CMD_DISABLE_INPUT = 1046;
