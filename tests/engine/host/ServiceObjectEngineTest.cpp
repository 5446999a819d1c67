// The service object on the engine's own resource, paint and music modules (the paint module on a headless
// window, the music module on a recording audio backend).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/host/LumadexWnd.h"
#include "engine/host/RectPanelObject.h"
#include "engine/image/PpsImage.h"
#include "engine/image/ResourceModule.h"
#include "engine/paint/CCanvasObject.h"
#include "engine/paint/GdiPaintModule.h"
#include "engine/paint/PaintModule.h"
#include "engine/scene/ObjectModule.h"
#include "engine/scene/PictureObject.h"
#include "engine/sound/AudioBackendRecorder.h"
#include "engine/sound/MusicModule.h"
#include "engine/text/GlyphSource.h"
#include "engine/text/TextRenderer.h"
#include "tests/support/DemoScene.h"
#include "tests/support/HeadlessPaint.h"
#include "tests/support/TestSprite.h"

using enginebench::TestSprite;

namespace {

constexpr int VIEW_W = 64;
constexpr int VIEW_H = 48;
// Event code carried by the `end` record; the sound tests count how often it reaches the listener.
constexpr uint32_t END = 4321;

// Loads real modules into a bench core and puts two objects in the scene: `root`, through which
// the service calls are made, and `listener`, which counts the events sent to it. The tests use
// the module pointers directly but never delete them; teardown goes through the core.
class EngineServiceTest : public ::testing::Test {
protected:
    EngineServiceTest()
    {
        m_hWnd = testimages::MakeHeadlessWindow(VIEW_W, VIEW_H);
        testimages::PumpMessages();
        bench.Start(m_hWnd);
        resources = new ResourceModule();
        bench.Load(resources, true, true);
        objects = new ObjectModule();
        bench.Load(objects, true, false);
        paint = new GdiPaintModule();
        bench.Load(paint, true, true);
        auto backend = std::make_unique<AudioBackendRecorder>();
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards
        // and the tests still need the backend to end streams and read its calls.
        audio = backend.get();
        music = new MusicModule(std::move(backend));
        bench.Load(music, true, false);
        paint->SetViewSize(VIEW_W, VIEW_H);
        objects->SetViewCentre(VIEW_W / 2, VIEW_H / 2);
        objects->SetViewSize(VIEW_W, VIEW_H);
        root = new CRectPanelObject();
        objects->AddObject(root, nullptr);
        listener = new TestSprite(false);
        objects->AddObject(listener, nullptr);
        // Addressed to the listener's id, so each delivery of a sound's record shows up in
        // listener->Count(END).
        end = MakeEventRecord(listener->GetId(), END);
        // From a file, so that an image whose bytes the paint module took can be read again.
        ResourceModule scratch;
        // Three 8 x 4 frames, one per colour, so the colour drawn tells which frame was used: 0
        // red, 1 green, 2 blue.
        demoscene::AddImage(&scratch, "face", 8, 4, {demoscene::RED, demoscene::GREEN, demoscene::BLUE}, 50);
        NameKey key = MakeNameKey("face.imge");
        ResourceEntry* entry = scratch.ReadEntry(key);
        facePath = bench.Folder().Path() + "face.pps";
        // A missing entry does not stop the constructor; it would surface in the tests that look
        // up "face".
        if (entry) SavePpsFile(entry->data, facePath.c_str());
        faceHash = root->AddResourceFile(facePath.c_str(), nullptr);
    }
    // The modules are unloaded while the window they were started on still exists. The final pump
    // handles the messages that destroying it leaves behind.
    ~EngineServiceTest() override
    {
        bench.Core().UnloadAll();
        DestroyWindow(m_hWnd);
        testimages::PumpMessages();
    }
    // Registers a 17-byte block (16 characters and the terminating zero) under a file name. The
    // tests add the sound with its .wav suffix and play it without.
    void AddSound(const char* file)
    {
        static const char BYTES[] = "RIFF....WAVEfmt ";
        uint8_t* block = AllocResourceData(sizeof(BYTES));
        std::memcpy(block, BYTES, sizeof(BYTES));
        resources->AddBuffer(nullptr, file, block, sizeof(BYTES));
    }
    // Ticks long enough for the music module (every 100 ms) and then the object module to run.
    void Settle() { bench.Step(250); }

    HWND m_hWnd = nullptr;
    enginebench::EngineBench bench;
    ResourceModule* resources = nullptr;
    ObjectModule* objects = nullptr;
    GdiPaintModule* paint = nullptr;
    MusicModule* music = nullptr;
    AudioBackendRecorder* audio = nullptr;
    CRectPanelObject* root = nullptr;
    TestSprite* listener = nullptr;
    EventRecord end{};
    std::string facePath;
    uint32_t faceHash = 0;
};

TEST_F(EngineServiceTest, ModulesAndTheViewOfThePaintModule)
{
    EXPECT_EQ(root->GetPaintModule(), paint);
    EXPECT_EQ(root->GetResourceModule(), resources);
    EXPECT_EQ(root->GetMusicModule(), music);
    // The constructor gave the paint module and the object module the same size, so this holds
    // whichever of them answers.
    EXPECT_EQ(root->GetViewWidth(), VIEW_W);
    EXPECT_EQ(root->GetViewHeight(), VIEW_H);
}

TEST_F(EngineServiceTest, FindResourceDecodesOnFirstUseAndTakesTheFrameModuloTheCount)
{
    // Adding a file returns the name hash of the resource inside it, not of the file's path; a
    // file that cannot be read gives 0.
    EXPECT_EQ(faceHash, MakeNameKey("face.imge").rs);
    EXPECT_EQ(root->AddResourceFile((facePath + ".missing").c_str(), nullptr), 0u);
    // The resource under its full name with the kind suffix only.
    EXPECT_NE(root->FindResourceEntry("face.imge"), nullptr);
    EXPECT_EQ(root->FindResourceEntry("face"), nullptr);
    ImageRefState state;
    // FindResource takes the bare name, unlike FindResourceEntry above. Frame 5 of 3 wraps to 5
    // mod 3 = 2.
    root->FindResource(&state, "face", 5);
    ASSERT_NE(state.record, nullptr);
    EXPECT_EQ(state.width, 8);
    EXPECT_EQ(state.height, 4);
    EXPECT_EQ(state.frame, 2u);
    EXPECT_EQ(root->GetString(0), nullptr);
    EXPECT_EQ(bench.RunLogText().find("does not exists"), std::string::npos);
}

TEST_F(EngineServiceTest, UnloadImageKeepsTheResourceUnlessAskedToDropIt)
{
    ImageRefState state;
    root->FindResource(&state, "face", 0);
    ASSERT_NE(state.record, nullptr);
    // Read after the first lookup has decoded the image, so the unload must show as exactly one
    // entry less.
    const size_t cached = paint->GetCachedCount();
    // FALSE drops only the decoded image. The entry stays, and as it came from a file its bytes
    // can be read again for the next lookup.
    root->UnloadImage("face", FALSE);
    EXPECT_EQ(paint->GetCachedCount(), cached - 1);
    root->FindResource(&state, "face", 0);
    EXPECT_NE(state.record, nullptr); // decoded again from the same entry

    // TRUE removes the resource as well, so both the image lookup and the entry lookup come back
    // empty.
    root->UnloadImage("face", TRUE);
    root->FindResource(&state, "face", 0);
    EXPECT_EQ(state.record, nullptr);
    EXPECT_EQ(root->FindResourceEntry("face.imge"), nullptr);
}

TEST_F(EngineServiceTest, SaveImageWritesAnEngineImageFileOrSaysItCouldNot)
{
    const std::string path = bench.Folder().Path() + "face.pps";
    EXPECT_TRUE(root->SaveImage("face", path.c_str()));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 32);
    // The parent folders do not exist, so the file cannot be created and the call has to report
    // FALSE.
    const std::string nowhere = bench.Folder().Path() + "no/such/folder/face.pps";
    EXPECT_FALSE(root->SaveImage("face", nowhere.c_str()));
}

TEST_F(EngineServiceTest, FillAndDrawTheBackgroundOverTheWholeView)
{
    root->FillBackground(0x0000FF);
    BackgroundSurface surface;
    paint->GetBackgroundSurface(&surface);
    ASSERT_NE(surface.pixels, nullptr);
    // The fill colour has red in its low byte (0x0000FF), while surface pixels have alpha on top
    // and blue lowest, so the same red reads 0xFFFF0000.
    EXPECT_EQ(surface.pixels[0], 0xFFFF0000u);
    ImageRefState state;
    root->FindResource(&state, "face", 1); // green
    // With position, size and angle all zero the 8 x 4 frame is stretched over the whole 64 x 48
    // view, which is why the first and the last pixel are both checked below.
    root->DrawToBackground(&state, 0, 0, 0, 0, 0.0);
    paint->GetBackgroundSurface(&surface);
    // The top byte is masked off, so only the colour is compared and not the alpha.
    EXPECT_EQ(surface.pixels[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(surface.pixels[VIEW_W * VIEW_H - 1] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(EngineServiceTest, CanvasesAndSoftShadows)
{
    CCanvasObject* canvas = root->CreateCanvas(20, 10, 0x00FF00);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetKind(), OBJECT_KIND_CANVAS);
    EXPECT_EQ(canvas->GetSurfaceWidth(), 20);
    EXPECT_EQ(canvas->GetPixel(3, 3), 0x00FF00u);

    ImageRefState state;
    // FindResource returns the state it was given, so the lookup can be passed straight on as an
    // argument.
    CPictureObject* picture = root->CreatePicture(root->FindResource(&state, "face", 0));
    ASSERT_NE(picture, nullptr);
    picture->MoveTo(30, 20);
    picture->Show();
    CCanvasObject* shadow = root->CreateShadow(picture);
    ASSERT_NE(shadow, nullptr);
    // The shadow is one cell larger than the 8 x 4 picture on each side: 8 + 2 = 10 and 4 + 2 = 6.
    EXPECT_EQ(shadow->GetSurfaceWidth(), 10);
    EXPECT_EQ(shadow->GetSurfaceHeight(), 6);
    // 4 and 2 are half the picture's width and height, so the shadow is placed on the picture's
    // middle, shifted by 2 both ways.
    EXPECT_DOUBLE_EQ(shadow->GetX(), picture->GetLeft() + 4 + 2.0);
    EXPECT_DOUBLE_EQ(shadow->GetY(), picture->GetTop() + 2 + 2.0);
    EXPECT_LT(shadow->GetDepth(), picture->GetDepth());
    EXPECT_TRUE(shadow->IsVisible());
    EXPECT_EQ(picture->GetChildFlags(shadow->GetId()), LINK_BODY);
    // The corner averages four cells of which one carries the opaque image; inside it stays opaque.
    EXPECT_EQ(shadow->GetPixelAlpha(0, 0), 63u);
    // The image fills columns 1 to 8 and rows 1 to 4 of the shadow. The nine cells around (4, 3)
    // all lie inside it, so their average stays 255.
    EXPECT_EQ(shadow->GetPixelAlpha(4, 3), 255u);
    EXPECT_EQ(shadow->GetPixel(4, 3), 0u);
    // It goes with its picture.
    const uint32_t id = shadow->GetId();
    // The id was saved first because the shadow, a child of the picture, is gone after this call
    // and its pointer must not be used.
    root->RemoveObject(picture, FALSE);
    EXPECT_EQ(root->FindObjectById(id), nullptr);
}

// Every glyph a solid cell, so that ink shows whatever fonts the machine has.
class SolidGlyphs : public GlyphSource {
public:
    // Ignores the font and the text and gives every pixel of the cell full coverage, one byte per
    // pixel.
    void RenderGlyph(const GlyphFont&, const char*, int, uint8_t* cell, int cellWidth, int cellHeight) override
    {
        std::memset(cell, 255, static_cast<size_t>(cellWidth) * cellHeight);
    }
};

TEST_F(EngineServiceTest, ACanvasDrawsTextWithTheEnginesTextRenderer)
{
    objects->GetTextRenderer()->SetGlyphSource(std::make_unique<SolidGlyphs>());
    CCanvasObject* canvas = root->CreateCanvas(40, 20, 0x000000);
    ASSERT_NE(canvas, nullptr);
    canvas->SetFont(12, 400, "");
    canvas->SetColor(0xFFFFFF, 1.0);
    canvas->DrawText(2, 2, "Ab");
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ink += canvas->GetPixel(x, y) != 0x000000u;
    EXPECT_GT(ink, 0);
    // The far corner stays black, so the ink counted above comes from the text and not from a
    // filled canvas.
    EXPECT_EQ(canvas->GetPixel(39, 19), 0x000000u);
}

TEST_F(EngineServiceTest, ASoundPlaysAndItsRecordArrivesOnceAfterItEnded)
{
    AddSound("Snd_Test.wav");
    const uint32_t channel = root->PlaySound("Snd_Test", 1, &end);
    ASSERT_NE(channel, 0u);
    Settle();
    // Time alone must not send the record: the stream is still running until the backend is told
    // that it ended.
    EXPECT_EQ(listener->Count(END), 0);
    audio->EndStream(channel);
    Settle();
    EXPECT_EQ(listener->Count(END), 1);
    // A further round of ticks shows that the ended channel is not reported again on a later poll.
    Settle();
    EXPECT_EQ(listener->Count(END), 1);
}

TEST_F(EngineServiceTest, StoppingSendsTheRecordOnceAndSoundOffStartsNothing)
{
    AddSound("Snd_Test.wav");
    const uint32_t channel = root->PlaySound("Snd_Test", 0, &end);
    ASSERT_NE(channel, 0u);
    root->StopSound(channel);
    Settle();
    EXPECT_EQ(listener->Count(END), 1);
    // The channel has already ended, so a second stop sends nothing and the count stays at 1.
    root->StopSound(channel);
    Settle();
    EXPECT_EQ(listener->Count(END), 1);

    root->SetSoundOff(TRUE);
    // A refused start returns 0 and does not send its record either, so the count is still 1 after
    // the ticks.
    EXPECT_EQ(root->PlaySound("Snd_Test", 1, &end), 0u);
    Settle();
    EXPECT_EQ(listener->Count(END), 1);
    root->SetSoundOff(FALSE);
    EXPECT_NE(root->PlaySound("Snd_Test", 1, &end), 0u);
    root->StopAllSounds();
    Settle();
    // Only the sound started after switching back on adds to the count: 1 from the first stop plus
    // 1 from StopAllSounds.
    EXPECT_EQ(listener->Count(END), 2);
}

TEST_F(EngineServiceTest, PlaySoundLaterPlaysFromItsStepWithTheSoundsRecord)
{
    AddSound("Snd_Later.wav");
    ASSERT_NE(root->PlaySoundLater("Snd_Later", 1, &end), 0u);
    // Taken after the sound was scheduled, so any growth comes from the step below, when playback
    // really starts.
    const size_t calls = audio->Calls().size();
    bench.Step(20);
    EXPECT_GT(audio->Calls().size(), calls);
    // Stopping also sends the record, which shows that the delayed start kept the one it was
    // given.
    root->StopAllSounds();
    Settle();
    EXPECT_EQ(listener->Count(END), 1);
}

} // namespace
