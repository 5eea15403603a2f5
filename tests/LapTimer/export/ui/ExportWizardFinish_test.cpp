// The export wizard's last page with a failure longer than the page, in German (words) and in
// Japanese (no spaces at all): every line inside the page, every character still there.

#include "ExportWizardFinishDlg.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/wizard.h>

namespace
{
// Wrapping may put a break where a space stood or, in text without spaces, between two characters.
// Taking both out of the shown and the original text makes them comparable wherever the lines were
// broken.
wxString withoutBreaks(wxString text)
{
    text.Replace("\n", "");
    text.Replace(" ", "");
    return text;
}
} // namespace

TEST(ExportWizardFinish, AFailureLongerThanThePageIsWrappedInsideItWhole)
{
    const wxString failures[] = {
        wxString::FromUTF8(
            "Die Datei /home/anna/Dokumente/Lapmira_Workspace/Exporte/Hockenheimring-Lauf-3.kml "
            "konnte nicht geschrieben werden (Der Datenträger ist voll). Es wurde nichts "
            "geschrieben."),
        wxString::FromUTF8(
            "ファイル /home/anna/ドキュメント/Lapmira_Workspace/書き出し/鈴鹿サーキット走行3.kml "
            "を書き込めませんでした(ディスクがいっぱいです)。何も書き込まれていません。"),
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "export");
    auto* wizard = new wxWizard(frame, wxID_ANY, "Export");
    wizard->SetPageSize(wxSize(420, 260));
    auto* page = new CExportWizardFinishDlg(wizard);
    // The cast gives null when the page has no static text under this id, and the assertion then
    // stops the test before the label is used.
    auto* label = dynamic_cast<wxStaticText*>(page->FindWindow(1339));
    ASSERT_TRUE(label);
    for (const wxString& failure : failures)
    {
        SCOPED_TRACE(failure.utf8_string());
        page->showOutcome(false, failure);
        const wxString shown = label->GetLabel();
        EXPECT_EQ(withoutBreaks(shown), withoutBreaks(failure)) << "a character went missing";
        wxStringTokenizer lines(shown, "\n");
        int count = 0;
        while (lines.HasMoreTokens())
        {
            const wxString line = lines.GetNextToken();
            // 420 is the page width set above, so a line may measure at most 404 pixels in the
            // label's own font.
            EXPECT_LE(label->GetTextExtent(line).x, 420 - 16) << line.utf8_string();
            ++count;
        }
        // One single line would mean the text never needed wrapping, and the width check would
        // prove nothing.
        EXPECT_GT(count, 1);
    }
    wizard->Destroy();
    frame->Destroy();
}
