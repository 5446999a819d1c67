/*
 * Gives classes a run-time identity: a static CRuntimeClass record, linked to the base's record,
 * that can name the class, test descent and create an instance. The DECLARE macros go in the class
 * body and the matching IMPLEMENT macro in one source file; RUNTIME_CLASS then yields the record's
 * address, which AfxBeginThread can turn into a thread object.
 */
#pragma once
// CObject with the run-time class information that dynamic creation needs (DECLARE_DYNCREATE), and CCmdTarget.

#include "platform/base/Types.h"

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // Null for a class without a creator, such as CObject or one using IMPLEMENT_DYNAMIC;
    // otherwise the caller owns the new object.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* pBase) const
    {
        // Records are compared by address, starting with the class itself, so a class counts as
        // derived from itself and a null pBase gives FALSE.
        for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass) {
            if (p == pBase) return TRUE;
        }
        return FALSE;
    }
};

class CObject {
public:
    virtual ~CObject() = default;
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    BOOL IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
};

class CCmdTarget : public CObject {
public:
    static const CRuntimeClass classCCmdTarget;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCCmdTarget; }
    // The wait cursor while a long call runs; calls nest.
    void BeginWaitCursor();
    void EndWaitCursor();
};

// RUNTIME_CLASS(CWnd) becomes &CWnd::classCWnd, so the name must be given without a namespace.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// Leaves the access at public for whatever follows it in the class.
#define DECLARE_DYNAMIC(class_name)                                                                                   \
public:                                                                                                               \
    static const CRuntimeClass class##class_name;                                                                     \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                                 \
    DECLARE_DYNAMIC(class_name)                                                                                       \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                                \
    const CRuntimeClass class_name::class##class_name = {#class_name, nullptr, RUNTIME_CLASS(base_class_name)};       \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

// Needs a default constructor. Only the address of the base's record is used, so initialisation
// order between source files does not matter.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                              \
    CObject* class_name::CreateObject() { return new class_name; }                                                    \
    const CRuntimeClass class_name::class##class_name = {#class_name, &class_name::CreateObject,                     \
                                                         RUNTIME_CLASS(base_class_name)};                             \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }
