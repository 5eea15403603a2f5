/*
 * Builds the text that surrounds a report's tables: style sheets, page scripts, the document
 * frame, and the helpers that escape stored text and colour a cell's value. A report picks one
 * style sheet and one script and passes them with its body to reportPageHtml(), which joins them
 * into a document. The scripts turn clicks into "cmd:" navigations, which
 * CReportPage::handleJsCommand() splits at ':' and runs, so command names and token layout must
 * agree on both sides. Every function works from its arguments alone and keeps no state between
 * calls.
 */
#include "ReportHtml.h"

// Goes through the text once, character by character, so the '&' of an entity just written is not
// escaped again: "a<b" becomes "a&lt;b". Run it once per text, because a second pass would turn
// "&lt;" into "&amp;lt;", and run it before adding markup, which it would escape too. Both quote
// characters are covered, so the result also fits inside a quoted attribute.
CString htmlEscape(const CString& text)
{
    // The reserved length is only the minimum, since each entity is longer than the character it
    // replaces and the string grows as needed.
    std::wstring out;
    out.reserve(static_cast<size_t>(text.GetLength()));
    for (wchar_t c : text.str())
    {
        switch (c)
        {
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'&':
            out += L"&amp;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        // The numeric form is used because HTML 4 defines no named entity for the apostrophe.
        case L'\'':
            out += L"&#39;";
            break;
        default:
            out += c;
        }
    }
    return CString(std::move(out));
}

// Expects text that is already escaped, since it goes between the tags unchanged. With both flags
// set the best colour is the inner element, so that is the one the reader sees, for instance when
// a column holds a single value that is both best and worst. With neither flag the text comes back
// as it was.
CString markBestWorst(const CString& text, bool best, bool worst)
{
    CString out = text;
    // The first literal is made a CString because two plain wide strings cannot be joined with +.
    // The colour sits on the element around the value, so it wins over the one the cell inherits
    // from its class.
    if (best)
        out = CString(L"<font color='") + kBestColour + L"'>" + out + L"</font>";
    if (worst)
        out = CString(L"<font color='") + kWorstColour + L"'>" + out + L"</font>";
    return out;
}

// The class names are a contract with the code that writes the tables: a renamed class leaves its
// cells unstyled without any error. Where a rule sets a property twice, the later value counts, so
// h1 ends up with weight 600 rather than lighter. The text never passes through Format(), so a
// percent sign is written once here.
CString lapInfoCss()
{
    return L"<style type='text/css'>\n"
           L"    html, body {\n"
           L"        margin: 5px;\n"
           L"        padding: 5px;\n"
           L"        width: 100%;\n"
           L"        height: 100%;\n"
           L"        background-color: #0E1119;\n"
           L"        font-size: 14px;\n"
           L"    }\n"
           L"    h2, h3, h4, h5 {color: #9D9D9E; border-left: solid 4px #F62C16; padding-left: 5px; "
           L"font-weight: "
           L"lighter; font-size:1.5em;}\n"
           L"    h1 {color: #F62C16; padding-left: 5px; font-weight: lighter; font-weight: 600; "
           L"font-size:16px;}\n"
           L"    span {color: #e6e6e6; padding-left: 13px; font-weight: lighter; font-size:14px;}\n"
           // The toolkit's own look would paint the box light under the white text.
           L"    select {-webkit-appearance: none; appearance: none; background-color: #0E1119; color: #fff; "
           L"border: none; border-bottom: #fff solid 1px !important; padding: 0 4px;}\n"
           L"    select option {border: 1px solid #000; background: #000;}\n"
           L"    .data_btn, .data_btn a  {color:#FFFFFF; padding: .2em; margin-left: 1em;}\n"
           L"    .data {background-color:#0E1119; color:#E5E5E5;}\n"
           L"    .data_dist {background-color:#0E1119; color:#9D9D9E;}\n"
           L"    .data_avg {background-color:#323C50; color:#E5E5E5 ;font-weight: bold;}\n"
           L"    .data_ignored {background-color:#2A2A2A; color:#555555;}\n"
           L"    .data_table {background-color:#1F2739; width:200px; font-size:14px;}\n"
           L"    .data_table tbody th , .data_table tbody td {padding-bottom: 5px;padding-top: "
           L"5px;padding-left: "
           L"10px;padding-right: 10px;text-align:center;}\n"
           L"    .data_table tbody tr {background-color: #0E1119}\n"
           L"    .data_row {background-color:#0E1119;}\n"
           L"    .data_track, .data_track a{color:#9D9D9E; text-decoration: none}\n"
           L"    .data_header, .data_header a {color:#9D9D9E;background-color:#0E1119; padding-top:5px; "
           L"padding-bottom:5px; padding-left:4px; padding-right:4px; vertical-align:bottom; "
           L"text-align:center; "
           L"text-decoration: none}\n"
           L"    .data_var {font-size:12px; padding-top:2px; padding-bottom:2px; padding-left:2px; "
           L"padding-right:4px; "
           L"white-space:nowrap; text-align:center;}\n"
           L"    .data_var1 {font-size:12px; padding-top:4px; padding-bottom:4px; padding-left:2px; "
           L"padding-right:2px; font-weight:bold; white-space:nowrap; text-align:center;}\n"
           L"    .data_var2 {font-size:12px; padding-top:4px; padding-bottom:4px; padding-left:15px; "
           L"padding-right:2px; white-space:nowrap; text-align:center;}\n"
           L"    .data_best {font-size:12px; padding-top:2px; padding-bottom:2px; padding-left:6px; "
           L"padding-right:4px; white-space:nowrap; color:#ff6633; text-align:center;}\n"
           L"    .data_selected, .data_selected a {padding-top:2px; padding-bottom:2px; padding-left:6px; "
           L"padding-right:4px; white-space:nowrap; color:#DBDBDB; background-color:#364EB9; font-weight: "
           L"bold; "
           L"text-decoration: none; text-align: center}\n"
           L"    .data_theory {padding-top:2px; padding-bottom:2px; padding-left:6px; padding-right:4px; "
           L"white-space:nowrap; color:#0E1119; background-color:#ffc20e; font-weight: bold}\n"
           L"</style>\n";
}

namespace
{
// Gives the zoom as a quoted script string, so 110 becomes "110%" with its quotes and can stand
// directly to the right of an assignment. The doubled percent sign is how Format() writes a single
// one.
CString zoomText(int zoomPercent)
{
    CString z;
    z.Format(L"\"%d%%\"", zoomPercent);
    return z;
}
} // namespace

// The zoom is baked into the text, so a changed zoom reaches the page through a newly built
// script. goToMap(12, 3) navigates to "cmd:goToMap:12:,:3", which splits into the five tokens cmd,
// goToMap, 12, a comma and 3; runGoToMapCommand() insists on that count, so the comma has to stay.
// The trailing ':' of commands without an argument adds no token. SetMinLapTime() reads the chosen
// option of the element with the id min_lap_time, so the body must contain that select box before
// the function is called.
CString lapInfoScript(int zoomPercent)
{
    return CString(L"<script type=\"text/javascript\">\n"
                   L"\tfunction UpdateTableValue(tableValueJSON) {\n"
                   L"\t\tvar tableValue = eval('('+tableValueJSON+')');\n"
                   L"\t}\n"
                   L"\tfunction goToMap(compare,lap) {\n"
                   L"\t\twindow.location = 'cmd:goToMap:' + compare + ':,:'+ lap;\n"
                   L"\t}\n"
                   L"\tfunction SetRefLap() {\n"
                   L"\t\twindow.location = 'cmd:SetRefLap:';\n"
                   L"\t}\n"
                   L"\tfunction SetMinLapTime() {\n"
                   L"\t\tvar e = document.getElementById('min_lap_time');\n"
                   L"\t\tvar _val = e.options[e.selectedIndex].value;\n"
                   L"\t\twindow.location = 'cmd:SetMinLapTime:' + _val;\n"
                   L"\t}\n"
                   L"\tfunction ShowIgnoreLap() {\n"
                   L"\t\twindow.location = 'cmd:ShowIgnoreLap:';\n"
                   L"\t}\n"
                   L"\tfunction updateZoomLvl() {\n"
                   L"\t\tdocument.body.style.zoom = ") +
           zoomText(zoomPercent) +
           L";\n"
           L"\t}\n"
           L"</script>\n";
}

// Differs from the lap-information sheet in more than layout: h1 shares the rule of the other
// headings, selected cells have another background, and there are no rules for select boxes.
// button_display and button_clicked are the two states that tabButtonClicked() in the drag script
// assigns to the tab buttons, so these names must match there.
CString dragAnalysisCss()
{
    return L"<style type='text/css'>\n"
           L"\thtml, body {\n"
           L"\t\tmargin: 5px;\n"
           L"\t\tpadding: 5px;\n"
           L"\t\twidth: 100%;\n"
           L"\t\theight: 100%;\n"
           L"\t\tbackground-color: #0E1119;\n"
           L"\t\tfont-size: 14px;\n"
           L"\t}\n"
           L"\th1, h2, h3, h4, h5 {color: #9D9D9E; border-left:  solid 4px #F62C16; padding-left: 5px; "
           L"font-weight: "
           L"lighter; font-size:1.5em;}\n"
           L"\tspan {color: #e6e6e6; padding-left: 13px; font-weight: lighter; font-size:14px; }\n"
           L"\t.data {background-color:#0E1119; color:#E5E5E5;}\n"
           L"\t.data_dist {background-color:#0E1119; color:#9D9D9E;}\n"
           L"\t.data_avg {background-color:#323C50; color:#E5E5E5 ;font-weight: bold;}\n"
           L"\t.data_ignored {background-color:#2A2A2A; color:#555555;}\n"
           L"\t.data_table {background-color:#1F2739; width:200px; font-size:14px;}\n"
           L"\t.data_table tbody th , .data_table tbody td {padding-bottom: 5px;padding-top: "
           L"5px;padding-left: "
           L"10px;padding-right: 10px;text-align:center;}\n"
           L"\t.data_table tbody tr {background-color: #0E1119}\n"
           L"   .data_row {background-color:#0E1119;}\n"
           L"   .data_track, .data_track a{color:#9D9D9E; text-decoration: none}\n"
           L"   .data_header, .data_header a {color:#9D9D9E;background-color:#0E1119; padding-top:5px; "
           L"padding-bottom:5px; padding-left:4px; padding-right:4px; vertical-align:bottom; "
           L"text-align:center; "
           L"text-decoration: none}\n"
           L"   .data_var {font-size:12px; padding-top:2px; padding-bottom:2px; padding-left:2px; "
           L"padding-right:4px; "
           L"white-space:nowrap; text-align:center;}\n"
           L"   .data_var1 {font-size:12px; padding-top:4px; padding-bottom:4px; padding-left:2px; "
           L"padding-right:2px; "
           L"font-weight:bold; white-space:nowrap; text-align:center;}\n"
           L"   .data_var2 {font-size:12px; padding-top:4px; padding-bottom:4px; padding-left:15px; "
           L"padding-right:2px; white-space:nowrap; text-align:center;}\n"
           L"   .data_best {font-size:12px; padding-top:2px; padding-bottom:2px; padding-left:6px; "
           L"padding-right:4px; "
           L"white-space:nowrap; color:#ff6633; text-align:center;}\n"
           L"   .data_selected, .data_selected a {padding-top:2px; padding-bottom:2px; padding-left:6px; "
           L"padding-right:4px; white-space:nowrap; color:#DBDBDB; background-color:#002147; font-weight: "
           L"bold; "
           L"text-decoration: none}\n"
           L"   .data_theory {padding-top:2px; padding-bottom:2px; padding-left:6px; padding-right:4px; "
           L"white-space:nowrap; color:#0E1119; background-color:#ffc20e;}\n"
           L"   .button_display {color:#E5E5E5; background-color:#0E1119;}\n"
           L"   .button_clicked {color:#E5E5E5; background-color:#F62C16;}\n"
           L"</style>\n";
}

// Tabs are numbered from 0 to conditionCount - 1, and the body must hold an element tab_but_N,
// sector_N and split_N for each number. A missing one makes getElementById() return null, and the
// script stops at that line. With three conditions, a click on tab 1 first resets tabs 0, 1 and 2
// and then highlights and shows tab 1, so the previous tab need not be remembered.
CString dragAnalysisScript(int zoomPercent, int conditionCount)
{
    // The count becomes text because it is pasted into the script as the loop's upper limit.
    CString bound;
    bound.Format(L"%d", conditionCount);
    return CString(L"<script type=\"text/javascript\">\n"
                   L"\tfunction UpdateTableValue(tableValueJSON) {\n"
                   L"\t\tvar tableValue = eval('('+tableValueJSON+')');\n"
                   L"\t}\n"
                   L"\tfunction goToMap(compare,lap) {\n"
                   L"\t\twindow.location = 'cmd:goToMap:' + compare + ':,:'+ lap;\n"
                   L"\t}\n"
                   L"\tfunction updateWeight() {\n"
                   L"\t\twindow.location = 'cmd:updateWeight:';\n"
                   L"\t}\n"
                   L"\tfunction updateZoomLvl() {\n"
                   L"\t\tdocument.body.style.zoom = ") +
           zoomText(zoomPercent) +
           L";\n"
           L"\t}\n"
           L"\tfunction tabButtonClicked(index) {\n"
           L"\t\tvar i;\n"
           L"\t\tfor (i = 0; i < " +
           bound +
           L"; i++) {\n"
           L"\t\t\tdocument.getElementById('tab_but_'+i).className = \"button_display\";\n"
           L"\t\t\tdocument.getElementById('sector_'+i).style.display = \"none\";\n"
           L"\t\t\tdocument.getElementById('split_'+i).style.display = \"none\";\n"
           L"\t\t}\n"
           L"\t\tdocument.getElementById('tab_but_'+index).className = \"button_clicked\";\n"
           L"\t\tdocument.getElementById('sector_'+index).style.display = \"block\";\n"
           L"\t\tdocument.getElementById('split_'+index).style.display = \"block\";\n"
           L"\t}\n"
           L"</script>\n";
}

// The body tag calls updateZoomLvl() on load, so the script passed in must define it, as both
// scripts here do; otherwise the zoom is not applied. The three parts are inserted unchanged, so
// stored text must already be escaped.
CString reportPageHtml(const CString& css, const CString& script, const CString& body)
{
    return L"<html>\n<head>\n" + css + script +
           L"</head>\n"
           L"<body link=\"#ffffff\"alink=\"#ffff00 \"vlink=\"#dcdcdc\" onload=\"updateZoomLvl()\">\n" +
           body + L"</body>\n</html>\n";
}
