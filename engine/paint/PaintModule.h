#pragma once
// The paint module (id 1003): the engine's image cache, decoding of the common image formats and of the
// engine's own ".pps" files, the frame-rate measure, and the draw list of every frame (command 1033). The
// buffers, the rendering and the presentation belong to the derived GdiPaintModule, which also supplies the
// cache operations that reach the resource module.

#include <cstdint>

#include "engine/core/EngineModule.h"
#include "engine/core/NameKey.h"
#include "engine/image/CImageRef.h"
#include "engine/image/ImageCache.h"
#include "engine/image/ImageRecord.h"
#include "platform/base/Types.h"

struct DrawBatch;
struct DrawRecord;

// What GetBackgroundSurface writes: the background pixels and how to read them.
struct BackgroundSurface {
    uint32_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;
    uint32_t colorKey;
};

constexpr int32_t PAINT_MODULE_MAX_QUEUE = 999999;
// Repaired references are looked at no more often than this (module ms).
constexpr uint32_t PAINT_REFRESH_INTERVAL = 1000;

class PaintModule : public EngineModule {
public:
    PaintModule();
    ~PaintModule() override;

    // Finds the resource module (the load fails without one) and makes the record pool.
    BOOL Init() override;
    // Frees every cached image.
    BOOL Release() override;
    // Commands, then one frame-rate sample.
    BOOL Update() override;
    // No draw list waiting.
    BOOL IsIdle() override { return GetQueueSize() == 0 ? TRUE : FALSE; }
    uint32_t GetID() override { return LUMADEX_MODULE_PAINT; }
    const char* GetName() override { return "PaintModule"; }
    // 1033 renders the draw list, 1035 frees and deletes a heap record; always 0.
    int32_t HandleCommand(uint32_t cmd, ModuleParam param1, ModuleParam param2) override;
    int32_t MaxQueue() override { return PAINT_MODULE_MAX_QUEUE; }

    // 0 before the first Update.
    virtual double GetFps();
    virtual void SetViewSize(uint32_t width, uint32_t height) = 0;
    virtual void RenderFrame(DrawBatch* batch) = 0;
    virtual void DrawRecord(struct DrawRecord* record, CImageRefBase* reference) = 0;
    // The state of image `name` (loaded on first use) at frame `frame` modulo its frame count; all zero
    // when the image can be neither found nor loaded.
    virtual void MakeImageState(ImageRefState* out, const char* name, uint32_t frame);
    // keyText is the image name followed by ".imge".
    virtual ImageRecord* FindImage(const char* keyText);
    // The same, with the key text's key made already.
    ImageRecord* FindImageByKey(const NameKey& key, const char* keyText);
    virtual BOOL LoadImage(const NameKey& key) = 0;
    virtual BOOL LoadImageByName(const char* text);
    // Registers a deep copy of the state's record under name + ".imge".
    virtual void AddImageCopy(const ImageRefState* state, const char* name);
    virtual void DrawToBackground(const ImageRefState* state, int32_t x, int32_t y, int32_t width, int32_t height,
                                  double angle) = 0;
    virtual uint32_t FillBackground(COLORREF color) = 0;
    virtual void GetBackgroundSurface(BackgroundSurface* out) = 0;
    virtual uint32_t GetViewWidth() { return m_nViewWidth; }
    virtual uint32_t GetViewHeight() { return m_nViewHeight; }
    // By the type hash of the file's extension: the image library or the ".pps" decoder; TRUE on success,
    // with the record filled (id, frames per row and times left to the caller).
    virtual BOOL DecodeImage(const uint8_t* data, uint32_t size, uint32_t typeHash, ImageRecord* out);
    virtual BOOL DecodePps(const uint8_t* data, uint32_t size, ImageRecord* out);
    // As DecodeImage, taking the block (a resource data block, freed here). A large ".pps" picture answers
    // once its file is checked, with its pixels decoded beside the caller (DeferredPixels); the rest are
    // decoded before it answers. `name` is what a late failure is logged under.
    BOOL DecodeImageBlock(uint8_t* data, uint32_t size, uint32_t typeHash, ImageRecord* out, const char* name);
    virtual void CopyImageRecord(ImageRecord* destination, const ImageRecord* source) = 0;
    virtual uint32_t GetLastImageId() { return m_nLastImageId; }
    // Gives the record the next id and the current time and caches a copy of it under the key. A key that is
    // cached already keeps its image; the new record's buffers are freed then. TRUE when entered.
    virtual BOOL RegisterImage(uint32_t key1, uint32_t key2, uint32_t key3, ImageRecord* record);
    // Frees image `name` (without ".imge"); references to it are repaired by RefreshRef.
    virtual void FreeImage(const char* name);
    // For a reference whose record is gone or was replaced: binds it to the image now cached under its key
    // (loading it when needed). TRUE when it may be drawn now.
    virtual BOOL RefreshRef(CImageRef* reference);
    virtual void FreeImageRecord(ImageRecord* record) = 0;
    virtual void DrawImage(struct DrawRecord* record, CImageRefBase* reference) = 0;

    size_t GetCachedCount() const { return m_cache.GetCount(); }

protected:
    uint32_t Now();

    // The name FindImage or LoadImageByName is loading, for LoadImage's log lines; null otherwise.
    const char* m_pszLoadingName = nullptr;

    uint32_t m_nBitsPerPixel = 32;
    uint32_t m_nViewWidth = 0;
    uint32_t m_nViewHeight = 0;
    EngineModule* m_pResources = nullptr;
    uint32_t m_nLastUpdate = 0;
    double m_dFpsSum = 0;
    uint32_t m_nFrameCount = 0;
    int32_t m_nViewCentreX = 0;
    int32_t m_nViewCentreY = 0;
    uint32_t m_nLastImageId = 1;
    ImageCache m_cache;
};
