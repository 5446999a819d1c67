// Pages the layout would never finish. Comments of a page's style sheets that run to the sheet's end are closed
// where the sheet ends, so the layout's sheet reader takes them as the rest of the sheet instead of going round for
// good (one that opens at the sheet's second character never ends its loop), and nothing else of the page changes.
// Tables nested past a bound are told, so that the view does not lay them out.

#include <gtest/gtest.h>

#include <litehtml.h>

#include <string>
#include <utility>

#include "panels/CHtmlPainter.h"

namespace {

using namespace std::string_literals;

struct PageCase {
    const char* name;
    std::string page;
    std::string expected;
};

const PageCase PAGE_CASES[] = {
    {"the one found: a style with no end tag, its comment at the sheet's second character",
     "><head><style></*(tml>", "><head><style></*(tml>*/"},
    {"closed before the end tag", "<style>a{}/* b</style><p>x</p>", "<style>a{}/* b*/</style><p>x</p>"},
    {"an end tag in capitals with a space", "<STYLE media=screen> /*</STYLE >", "<STYLE media=screen> /**/</STYLE >"},
    {"only the open one of two", "<style>/*a*/</style><style> /*b</style>", "<style>/*a*/</style><style> /*b*/</style>"},
    {"a comment made by what another leaves", "<style>//**/*x</style>", "<style>//**/*x*/</style>"},
    {"in the body", "<body><p>t</p><style>p{}/*</style></body>", "<body><p>t</p><style>p{}/**/</style></body>"},
    {"cut at the page's NUL, as the layout reads it", "<style> /*\0</style>"s, "<style> /**/\0</style>"s},
    {"closed comments stay", "<style>/**/a{}x/*y*/z</style>", "<style>/**/a{}x/*y*/z</style>"},
    {"text outside a sheet stays", "<p>/* not a sheet</p>", "<p>/* not a sheet</p>"},
    {"a style tag inside a comment stays", "<!-- <style> /* -->", "<!-- <style> /* -->"},
    {"a style tag inside a text area stays", "<textarea><style> /*</textarea>", "<textarea><style> /*</textarea>"},
    {"a comment after the NUL is not read", "<style>a{}\0 /*</style>"s, "<style>a{}\0 /*</style>"s},
};

// A host whose one sheet is the given text.
class SheetHost : public CHtmlPainterBareHost {
public:
    explicit SheetHost(std::string strSheet) : CHtmlPainterBareHost(320, 200), sheet(std::move(strSheet)) {}
    const std::string* FindStyleSheet(const std::string&) override { return &sheet; }
    std::string sheet;
};

TEST(HtmlStyleCommentTest, APagesOpenSheetCommentsAreClosedWhereTheirSheetsEnd)
{
    litehtml::context context;
    context.load_master_stylesheet(CHtmlPainter::MasterStyleSheet());
    for (const PageCase& c : PAGE_CASES) {
        SCOPED_TRACE(c.name);
        std::string page = c.page;
        CHtmlPainter::CloseOpenStyleComments(page);
        EXPECT_EQ(page, c.expected);
        // And the layout reads it to the end.
        CHtmlPainterBareHost host(320, 200);
        CHtmlPainter painter(&host);
        litehtml::document::ptr document = litehtml::document::createFromString(page.c_str(), &painter, &context);
        ASSERT_TRUE(document);
        document->render(320);
    }
}

TEST(HtmlStyleCommentTest, ALinkedSheetsOpenCommentIsClosedWhereItEnds)
{
    const struct {
        std::string sheet;
        std::string expected;
    } cases[] = {
        {" /*", " /**/"},
        {"/* a", "/* a*/"},
        {"p{color:red}//**/*", "p{color:red}//**/**/"},
        {"a{}/**/b{}", "a{}/**/b{}"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string sheet = c.sheet;
        CHtmlPainter::CloseOpenSheetComment(sheet);
        EXPECT_EQ(sheet, c.expected) << c.sheet;
    }
    // Through the painter, as a page's link hands it over.
    litehtml::context context;
    context.load_master_stylesheet(CHtmlPainter::MasterStyleSheet());
    SheetHost host(" /*");
    CHtmlPainter painter(&host);
    painter.SetBaseUrl("http://127.0.0.1/page.html");
    litehtml::document::ptr document = litehtml::document::createFromString(
        "<html><head><link rel=\"stylesheet\" href=\"a.css\"></head><body>x</body></html>", &painter, &context);
    ASSERT_TRUE(document);
    document->render(320);
}

// Tables nested past the bound keep the layout busy for ever (each one round another multiplies the time of what it
// holds); how deep they nest is counted as the layout reads the page.
TEST(HtmlStyleCommentTest, TablesNestedPastTheBoundAreToldAsTheLayoutReadsThem)
{
    const auto nested = [](int n, const std::string& open) {
        std::string page;
        for (int i = 0; i < n; ++i) page += open;
        return page;
    };
    const int max = CHtmlPainter::MAX_TABLE_NESTING;
    const struct {
        const char* name;
        std::string page;
        bool within;
    } cases[] = {
        {"as deep as the bound", nested(max, "<table><tr><td>1"), true},
        {"one deeper", nested(max + 1, "<table><tr><td>1"), false},
        {"the one found, fourteen deep in 431 bytes", nested(14, "<table><tr><td>2</p>text"), false},
        {"in capitals", nested(max + 1, "<TABLE><TR><TD>x"), false},
        {"many side by side", nested(40, "<table><tr><td>1</td></tr></table>"), true},
        {"a table tag straight inside a table closes it: side by side", nested(40, "<table>"), true},
        {"nested in divs and lists between", nested(max + 1, "<div><ul><li><table><tr><td>"), false},
        {"deep divs, few tables", nested(500, "<div>") + nested(3, "<table><tr><td>"), true},
        {"past the page's NUL, not read", "x"s + '\0' + nested(max + 1, "<table><tr><td>1"), true},
        {"tags of other names", nested(40, "<tablex><tr><td>"), true},
    };
    litehtml::context context;
    context.load_master_stylesheet(CHtmlPainter::MasterStyleSheet());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CHtmlPainter::TablesNestWithin(c.page, max), c.within);
        if (!c.within) continue;
        // What is let through is laid out.
        CHtmlPainterBareHost host(320, 200);
        CHtmlPainter painter(&host);
        litehtml::document::ptr document = litehtml::document::createFromString(c.page.c_str(), &painter, &context);
        ASSERT_TRUE(document);
        document->render(320);
        document->render(40);
    }
}

} // namespace
