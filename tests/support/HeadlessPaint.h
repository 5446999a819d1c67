/*
 * Builds a small rendering rig: a window on the headless display backend, an engine started on
 * that window, and modules loaded into it, resources first and paint last. A test registers
 * images, wraps geometry and image references in a draw batch, and renders it by sending the batch
 * to the paint module through the core's command route. The records of each batch come from a pool
 * that the rig owns, so batches must not be used after the rig is gone. Teardown unloads the
 * modules before it destroys the window they were started with.
 */
#pragma once
// A headless window with an engine core, its resource module and the GDI paint module, for tests that render
// draw lists and read back what reached the window.

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/ObjectModule.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/window/Gdi.h"
#include "platform/window/Message.h"
#include "platform/window/Window.h"
#include "tests/support/EngineBench.h"

namespace testimages {

inline HWND MakeHeadlessWindow(int width, int height)
{
    // A headless backend already in use is kept, so several windows can share it; any other is
    // replaced before the window is created.
    if (!platform::GetHeadlessBackend()) platform::UseDisplayBackend(std::make_unique<platform::HeadlessBackend>());
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "VeskPaintTestWindow";
    RegisterClass(&wc);  // fails harmlessly once registered
    return CreateWindowEx(0, "VeskPaintTestWindow", "paint", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                          nullptr, nullptr, nullptr);
}

// Returns as soon as the queue is empty; it never waits for a message.
inline void PumpMessages()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// The paint module, optionally on a screen of another depth.
class DepthPaintModule : public GdiPaintModule {
public:
    explicit DepthPaintModule(uint32_t bits = 0) : m_nForcedBits(bits) {}
    BOOL Init() override
    {
        // The base Init runs first, so that the forced depth written after it is the one that
        // stays. With bits 16 the module ends at 16; with 0 it keeps what the base left.
        BOOL ok = GdiPaintModule::Init();
        if (m_nForcedBits) m_nBitsPerPixel = m_nForcedBits;
        return ok;
    }

private:
    uint32_t m_nForcedBits;
};

class HeadlessPaint {
public:
    // withObjects: the object module too, loaded as the host window loads it, with the view on the window.
    HeadlessPaint(int width, int height, uint32_t bits = 0, bool withObjects = false)
    {
        m_hWnd = MakeHeadlessWindow(width, height);
        PumpMessages();
        m_bench.Start(m_hWnd);
        m_pResources = new ResourceModule;
        m_bench.Load(m_pResources);
        if (withObjects) {
            m_pObjects = new ObjectModule;
            m_bench.Load(m_pObjects);
            m_pObjects->SetViewCentre(width / 2, height / 2);
            m_pObjects->SetViewSize(width, height);
        }
        m_pPaint = new DepthPaintModule(bits);
        m_nLoad = m_bench.Load(m_pPaint);
        m_pPaint->SetViewSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        m_pool.Create(sizeof(DrawRecord), 64);
    }
    ~HeadlessPaint()
    {
        // Done here, while m_pool is still alive: members are destroyed in reverse order, so the
        // pool goes before m_bench and its core.
        m_bench.Core().UnloadAll();
        if (m_hWnd) DestroyWindow(m_hWnd);
        PumpMessages();
    }

    // Registers a ".pps" image under name (without extension).
    void AddImage(const char* name, const ImageRecord& image)
    {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> file(EncodePpsImage(&image, nullptr, PPS_METHOD_BEST, &size));
        // The encoded file is freed when this function returns, so the module is handed a copy in
        // a block from the resource allocator.
        uint8_t* block = AllocResourceData(size);
        std::memcpy(block, file.get(), size);
        m_pResources->AddBuffer(nullptr, (std::string(name) + ".pps").c_str(), block, size);
    }

    // A batch with the rectangles and one record per (geometry, reference).
    DrawBatch* MakeBatch(const std::vector<RECT>& rects,
                         const std::vector<std::pair<GeometryBlock, CImageRefBase*>>& records, int cx, int cy)
    {
        DrawBatch* batch = new DrawBatch{};
        batch->viewCentreX = cx;
        batch->viewCentreY = cy;
        batch->recordPool = &m_pool;
        batch->rectCount = static_cast<uint32_t>(rects.size());
        // At least one element is allocated even without rectangles, while rectCount stays 0.
        batch->rects = new RECT[rects.size() ? rects.size() : 1];
        for (size_t i = 0; i < rects.size(); ++i) batch->rects[i] = rects[i];
        // link points at the pointer to fill next, which keeps the records in the order given: for
        // A and B, first leads to A, A.next to B, and B.next stays null. Without records, first
        // stays null.
        DrawRecord** link = &batch->first;
        for (const auto& [geometry, image] : records) {
            DrawRecord* r = static_cast<DrawRecord*>(m_pool.Alloc(sizeof(DrawRecord)));
            *r = DrawRecord{geometry, image, nullptr};
            *link = r;
            link = &r->next;
        }
        return batch;
    }
    void Render(DrawBatch* batch)
    {
        m_bench.Core().SendCommand(LUMADEX_MODULE_PAINT, LUMADEX_CMD_DRAW_LIST, ToModuleParam(batch), 0);
    }

    enginebench::EngineBench& Bench() { return m_bench; }
    GdiPaintModule& Paint() { return *m_pPaint; }
    ResourceModule& Resources() { return *m_pResources; }
    // Null unless the rig was built with withObjects.
    ObjectModule* Objects() { return m_pObjects; }
    HWND Window() const { return m_hWnd; }
    int32_t LoadResult() const { return m_nLoad; }

private:
    HWND m_hWnd = nullptr;
    enginebench::EngineBench m_bench;
    ResourceModule* m_pResources = nullptr;
    ObjectModule* m_pObjects = nullptr;
    DepthPaintModule* m_pPaint = nullptr;
    int32_t m_nLoad = 0;
    BlockPool m_pool;
};

// The defaults give an opaque, unrotated, visible block; fields not set here are zero.
inline GeometryBlock Geometry(double x, double y, double w, double h, double alpha = 1.0, double angle = 0)
{
    GeometryBlock g{};
    g.x = x;
    g.y = y;
    g.width = w;
    g.height = h;
    g.alpha = alpha;
    g.angle = angle;
    g.visible = 1;
    return g;
}

}  // namespace testimages
