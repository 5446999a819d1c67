#pragma once
// The web view's page layout and drawing: the document container through which litehtml measures and draws a
// page onto an engine canvas with the engine's text renderer, fonts and pictures. Text crosses over as UTF-8
// (litehtml's) and is drawn as GBK (the renderer's); pictures are the view's, fetched on its worker thread and
// decoded by the engine. Everything a page asks for outside itself goes to the view (the host).

#include <litehtml.h>
#include <url.h>

#include <string>
#include <vector>

#include "engine/image/CImageRef.h"

class CCanvasObject;

// What the painter asks of its view. UI thread.
class CHtmlPainterHost {
public:
    virtual ~CHtmlPainterHost() = default;
    // A picture the page shows (absolute address); fetched unless it is known or refused.
    virtual void RequestImage(const std::string& strUrl) = 0;
    // Null while the picture is not (or never will be) there.
    virtual const ImageRefState* FindImage(const std::string& strUrl) = 0;
    virtual void OnAnchorClick(const std::string& strUrl) = 0;
    virtual void SetPointer(bool bHand) = 0;
    virtual void GetClientSize(int* pWidth, int* pHeight) = 0;
    // A style sheet the page links to, when it was fetched before the page was laid out; else null.
    virtual const std::string* FindStyleSheet(const std::string& strUrl) = 0;
};

// A host with nothing outside the page: no picture or sheet ever comes, links and the pointer go nowhere; the page is
// laid out alone at the given size.
class CHtmlPainterBareHost : public CHtmlPainterHost {
public:
    CHtmlPainterBareHost(int nWidth, int nHeight) : m_nWidth(nWidth), m_nHeight(nHeight) {}
    void RequestImage(const std::string&) override {}
    const ImageRefState* FindImage(const std::string&) override { return nullptr; }
    void OnAnchorClick(const std::string&) override {}
    void SetPointer(bool) override {}
    void GetClientSize(int* pWidth, int* pHeight) override
    {
        *pWidth = m_nWidth;
        *pHeight = m_nHeight;
    }
    const std::string* FindStyleSheet(const std::string&) override { return nullptr; }

private:
    int m_nWidth;
    int m_nHeight;
};

class CHtmlPainter : public litehtml::document_container {
public:
    explicit CHtmlPainter(CHtmlPainterHost* pHost) : m_pHost(pHost) {}
    virtual ~CHtmlPainter() = default;

    // The address relative links of the page are read against.
    void SetBaseUrl(const std::string& strUrl) { m_strBase = strUrl; }
    const std::string& GetBaseUrl() const { return m_strBase; }
    std::string Resolve(const char* pszUrl, const char* pszBase) const;
    // The default look of every element, for the view's context.
    static const char* MasterStyleSheet();
    // The text's width as the renderer advances it: a double-byte character one size, a single byte half of it.
    static int TextWidth(const std::string& strGbk, int nSize);
    // A style sheet's text, and a page's with its style elements, each comment that runs to the end closed where
    // the text ends. Such a comment is the rest of the sheet; the layout's sheet reader takes it as that only when
    // it is closed, and one that opens at the sheet's second character stops it for good.
    static void CloseOpenSheetComment(std::string& strSheet);
    static void CloseOpenStyleComments(std::string& strPage);
    // Whether no table of the page lies within more than nMaxDepth tables, itself counted, as the layout reads the
    // page (up to its first NUL). The layout measures a table's cells once for each width it tries, so each table
    // round another multiplies the time of what it holds: 431 bytes of tables nested fourteen deep took 38 s.
    static bool TablesNestWithin(const std::string& strPage, int nMaxDepth);
    // The deepest nesting of tables a page shown may have; deeper ones hold nothing a page needs.
    static constexpr int MAX_TABLE_NESTING = 8;

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

    const std::string& GetCaption() const { return m_strCaption; }

private:
    struct Font {
        int size;
        int weight;
        int italic;
        int underline;
        std::string face;
    };
    const Font* FontOf(litehtml::uint_ptr hFont) const;
    // The part of the rectangle inside the innermost clip; false when nothing is left.
    bool Clip(int* x1, int* y1, int* x2, int* y2) const;
    void FillRect(CCanvasObject* pCanvas, int x, int y, int w, int h, const litehtml::web_color& colour);
    void DrawPicture(CCanvasObject* pCanvas, const ImageRefState& image, int x, int y, int w, int h);

    CHtmlPainterHost* m_pHost;
    std::vector<Font> m_fonts;
    std::vector<litehtml::position> m_clips;
    std::string m_strBase;
    std::string m_strCaption;
};
