// A web page of any bytes laid out by the web view's painter as the view hands it over: parsed, rendered at two
// widths and measured, with no picture or sheet it asks for ever coming.
#include <litehtml.h>

#include <string>

#include "panels/CHtmlPainter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static litehtml::context* context = [] {
        auto* c = new litehtml::context();
        c->load_master_stylesheet(CHtmlPainter::MasterStyleSheet());
        return c;
    }();
    CHtmlPainterBareHost host(320, 200);
    CHtmlPainter painter(&host);
    painter.SetBaseUrl("http://127.0.0.1/page.html");
    std::string page(reinterpret_cast<const char*>(data), size);
    // The view shows its error page in place of one whose tables nest too deep.
    if (!CHtmlPainter::TablesNestWithin(page, CHtmlPainter::MAX_TABLE_NESTING)) return 0;
    CHtmlPainter::CloseOpenStyleComments(page);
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
