// A web page of any bytes laid out by the web view's painter: parsed, rendered at two widths and measured, with
// every picture, sheet and link it asks for only noted.
#include <litehtml.h>

#include <string>

#include "panels/CHtmlPainter.h"

namespace {

class NoteHost : public CHtmlPainterHost {
public:
    void RequestImage(const std::string&) override {}
    const ImageRefState* FindImage(const std::string&) override { return nullptr; }
    void OnAnchorClick(const std::string&) override {}
    void SetPointer(bool) override {}
    void GetClientSize(int* w, int* h) override
    {
        *w = 320;
        *h = 200;
    }
    const std::string* FindStyleSheet(const std::string&) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static litehtml::context* context = [] {
        auto* c = new litehtml::context();
        c->load_master_stylesheet(CHtmlPainter::MasterStyleSheet());
        return c;
    }();
    NoteHost host;
    CHtmlPainter painter(&host);
    painter.SetBaseUrl("http://127.0.0.1/page.html");
    const std::string page(reinterpret_cast<const char*>(data), size);
    litehtml::document::ptr document = litehtml::document::createFromString(page.c_str(), &painter, context);
    if (!document) return 0;
    document->render(320);
    document->render(40);
    (void)document->height();
    litehtml::position::vector boxes;
    document->on_mouse_over(10, 10, 10, 10, boxes);
    document->on_lbutton_down(10, 10, 10, 10, boxes);
    document->on_lbutton_up(10, 10, 10, 10, boxes);
    return 0;
}
