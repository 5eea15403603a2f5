/*
 * Runs the browser's side panel: a tree of session groups, a track filter, a small map and a
 * rotation slider, tied to the rest of the program by broadcast notices. Clicks and filter changes
 * go out as tree selections, and onNotice answers incoming notices by renewing the tree, the
 * labels, the map or the device node. The tree is filled in two steps that must keep their order:
 * countTreeGroups fills m_counts, then buildSessionTree turns the counts into texts and nodes. The
 * current session's node, the track label, the small map and the stored heading all work from
 * m_pCurSession, which is fetched again from the session database on a selection.
 */
#include "DlgLapTimerControl.h"

#include "BrowserBitmaps.h"
#include "CategoryNames.h"
#include "DebugLog.h"
#include "DlgNodeNameEditor.h"
#include "LangString.h"
#include "LocalTrack.h"
#include "LocalTrackDb.h"
#include "NotifyData.h"
#include "RacingTraceWnd.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SportProjMgr.h"
#include "TrackMap.h"
#include "TrackMapDb.h"
#include "UnitSetting.h"
#include "hxlNotifyRegistry.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <array>

namespace
{
// Indexes into the image list the constructor assigns to the tree; they must follow the order in
// which makeTreeImageList adds its pictures.
const int kImgCircuit = 0;
const int kImgFlag = 1;
const int kImgDrag = 2;
const int kImgDataLog = 3;
const int kImgStar = 4;
const int kImgBlank = 5;
const int kImgDevice = 6;
const int kImgRoadbook = 7;
// The few pixels the tree leaves after a node's text.
const int kNodeTextEnd = 4;

CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

wxString wx(const CString& s)
{
    return wxString(s.GetString());
}

// The tree owns item data and deletes it with the item, so a pointer from nodeData is valid only
// as long as its node exists.
class CTreeNodeItem : public wxTreeItemData
{
public:
    explicit CTreeNodeItem(const TreeNodeData_S& d) : data(d) {}
    TreeNodeData_S data;
};
} // namespace

CDlgLapTimerControl::CDlgLapTimerControl(wxWindow* parent, browserFrame_V& frame, const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN, name),
      m_frame(frame), m_pSessListDb(CSessListDb::getInstance()), m_pTrackMapDb(&CTrackMapDb::getInstance()),
      m_pLocalTrackDb(&CLocalTrackDb::getInstance()), m_rotationTimer(this, kRotationTimerId)
{
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });

    SetBackgroundColour(wxColour(0, 0, 0));
    m_pTrackCombo = new wxChoice(this, kIdTrackFilter);
    m_pTree = new wxTreeCtrl(this, kIdTree, wxDefaultPosition, wxDefaultSize,
                             wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxTR_NO_LINES |
                                 wxTR_SINGLE);
    m_pTree->SetBackgroundColour(wxColour(217, 222, 231));
    // AssignImageList, unlike SetImageList, passes ownership to the tree, so nothing here deletes
    // the list.
    m_pTree->AssignImageList(makeTreeImageList());
    m_pChangeTrack = new wxButton(this, kIdChangeTrack, wx(langText(918)));
    m_pTrackName = new wxStaticText(this, kIdTrackName, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxST_NO_AUTORESIZE | wxALIGN_CENTRE_HORIZONTAL);
    m_pTrackName->SetForegroundColour(*wxWHITE);
    m_pTrackName->SetBackgroundColour(*wxBLACK);
    m_pSmallMap = new CRacingTraceWnd(this, getUnitSetting()->m_nDistanceUnit, kIdSmallMap);
    m_pSmallMap->SetMinSize(wxSize(-1, 160));
    // The chart panel's visible area shows as a frame the user can drag.
    m_pSmallMap->core().m_bFrameMode = true;
    m_pRotation = new wxSlider(this, kIdRotation, 0, 0, 360);
    m_pRotateButton = new wxBitmapButton(this, kIdRotateButton, browserBitmap(845));
    layoutControls();

    // Each entry carries its track id as client data, cast to a pointer-sized integer. This first
    // one carries 0, the same value onTrackFilterChanged uses when nothing is selected.
    m_pTrackCombo->Append(wx(langText(758)), reinterpret_cast<void*>(intptr_t(0)));
    m_pTrackCombo->SetSelection(0);

    // Selections are sent from the mouse press and not from the tree's change event. A click on
    // the node already selected therefore sends again, while SelectItem called from code only
    // marks the node and sends nothing.
    m_pTree->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        int flags = 0;
        const wxTreeItemId item = m_pTree->HitTest(e.GetPosition(), flags);
        if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMBUTTON)) == 0 && !isSelectable(item))
            return; // a separator or the current session: no selection, nothing sent
        // The tree must see the press to select the item or to fold a group. The notice waits in
        // CallAfter until the tree has dealt with the press; a press on the expand button sends
        // none.
        e.Skip();
        if (item.IsOk() && (flags & wxTREE_HITTEST_ONITEMBUTTON) == 0)
            CallAfter([this, item] { clickItem(item); });
    });
    // The arrow keys do not pass through the press handler above and can land on a separator or
    // the current session's node, so such a selection is dropped here.
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        if (e.GetItem().IsOk() && !isSelectable(e.GetItem()) && nodeData(e.GetItem()) &&
            nodeData(e.GetItem())->kind != 1)
            m_pTree->Unselect();
    });
    m_pTree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [this](wxTreeEvent& e) { rightClickItem(e.GetItem()); });
    m_pTrackCombo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onTrackFilterChanged(); });
    m_pRotation->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { onRotationMoved(); });
    m_pChangeTrack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onChangeTrack(); });
    m_pRotateButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_ROTATION_BUTTON, nullptr);
    });
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { storeRotation(); }, kRotationTimerId);
    for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
        Bind(type, [this](wxMouseEvent& e) {
            if (!forwardMouseToSmallMap(e))
                e.Skip();
        });

    // The splitter sizes this panel after it is made, and the user drags it: the nodes are
    // fitted to it then.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        // The splitter resizes this panel whenever it is resized itself, so the column follows
        // the window's width too.
        if (m_bFitting)
            return;
        // Fitting can move the splitter's sash, which resizes this panel and raises the same event
        // again from inside this handler. The flag stops that nested call from fitting once more.
        m_bFitting = true;
        Layout(); // the tree's new width, which the node is fitted to
        updateCurrentSessionNode();
        m_bFitting = false;
    });
    m_pTree->Bind(wxEVT_TREE_ITEM_GETTOOLTIP, [this](wxTreeEvent& e) {
        if (e.GetItem() == m_current)
            e.SetToolTip(m_strCurrentNodeTip);
    });

    // The order matters: the fixed nodes must exist before buildSessionTree sets their texts, and
    // the counts must be ready before it writes them.
    createFixedItems();
    countTreeGroups();
    buildSessionTree(false);
    // Once a second storeRotation looks whether the map's turn has to be saved.
    if (!m_rotationTimer.Start(1000))
        wxMessageBox("Error: SetTimer CHECK_ROTATE_TIMER ... [fail]");
}

CDlgLapTimerControl::~CDlgLapTimerControl()
{
    // Ending the modal loop lets ShowModal return in openCategoryEditor, which then finds its weak
    // reference to this panel empty and leaves without touching a member.
    if (m_pEditor && m_pEditor->IsModal())
        m_pEditor->EndModal(wxID_CANCEL);
    m_rotationTimer.Stop();
    m_notices.unsubscribe();
}

void CDlgLapTimerControl::layoutControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTrackCombo, 0, wxEXPAND);
    sizer->Add(m_pTree, 1, wxEXPAND);
    sizer->Add(m_pChangeTrack, 0, wxEXPAND);
    sizer->Add(m_pTrackName, 0, wxEXPAND);
    sizer->Add(m_pSmallMap, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pRotation, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(m_pRotateButton, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND);
    SetSizer(sizer);
}

const TreeNodeData_S* CDlgLapTimerControl::nodeData(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    // The hidden root has no data, and an empty pointer stays null through the cast, so callers
    // get null for it as for an invalid item.
    auto* d = dynamic_cast<CTreeNodeItem*>(m_pTree->GetItemData(item));
    return d ? &d->data : nullptr;
}

// Kind 0 is a group of sessions and 1 the attached device. Separators have kind -1 and the current
// session's node 3, so both are refused, as is a node without data.
bool CDlgLapTimerControl::isSelectable(const wxTreeItemId& item) const
{
    const TreeNodeData_S* d = nodeData(item);
    return d && (d->kind == 0 || d->kind == 1);
}

wxTreeItemId CDlgLapTimerControl::appendRoot(const wxString& text, const TreeNodeData_S& data, int image)
{
    return m_pTree->AppendItem(m_root, text, image, image, new CTreeNodeItem(data));
}

// Groups and the current session's node start without text; buildSessionTree and
// updateCurrentSessionNode fill them in. The order of the calls is the order on screen, and the
// space between the first two separators is where the marked groups go later.
void CDlgLapTimerControl::createFixedItems()
{
    m_root = m_pTree->AddRoot("");
    m_analysis = appendRoot("", {0, 0, false, CString()}, kImgCircuit);
    // The list kind of a group is its race type plus one, and 0 stands for the whole circuit
    // group. The nodes below keep to this: race type 4 is the drag node with list kind 5, type 5
    // has 6 and type 6 has 7. Categories count from 1, their array from 0.
    for (int c = 1; c <= 4; ++c)
    {
        m_categories[c - 1] =
            m_pTree->AppendItem(m_analysis, "", kImgFlag, kImgFlag,
                                new CTreeNodeItem({0, raceTypeOfCategory(c) + 1, false, CString()}));
    }
    m_drag = appendRoot("", {0, 5, false, CString()}, kImgDrag);
    m_dataLog = appendRoot("", {0, 6, false, CString()}, kImgDataLog);
    m_roadbook = appendRoot("", {0, 7, false, CString()}, kImgRoadbook);
    m_separators[0] = appendRoot("", {-1, 0, false, CString()}, kImgBlank);
    m_separators[1] = appendRoot("", {-1, 0, false, CString()}, kImgBlank);
    m_current = appendRoot("", {3, 0, false, CString()}, kImgBlank);
    m_separators[2] = appendRoot("", {-1, 0, false, CString()}, kImgBlank);
}

// Finds the fixed node for a race type: first through the circuit categories, then by the three
// other types. A type that fits neither gives an invalid item, so callers must test IsOk before
// they use it.
wxTreeItemId CDlgLapTimerControl::groupNodeOfRaceType(int raceType) const
{
    const int category = categoryOfRaceType(raceType);
    if (category > 0)
        return m_categories[category - 1];
    switch (raceType)
    {
    case 4:
        return m_drag;
    case 5:
        return m_dataLog;
    case 6:
        return m_roadbook;
    default:
        return wxTreeItemId();
    }
}

bool CDlgLapTimerControl::isLegacyMode() const
{
    return m_frame.dbConvertState() == 1;
}

// Renews m_counts without touching the tree; buildSessionTree has to follow for the change to
// show. The leading :: below is needed to reach the free function, whose name this method hides.
// With no session database outside legacy mode, the old counts stay.
void CDlgLapTimerControl::countTreeGroups()
{
    // Until the legacy conversion has run, the sessions are still the old sport documents.
    if (isLegacyMode())
        countLegacyTreeGroups(collectLegacyTracks(*CSportProjMgr::getInstance()), m_nTrackFilter,
                              m_pTrackMapDb, m_counts);
    else if (m_pSessListDb)
        ::countTreeGroups(*m_pSessListDb, m_counts);
}

// Names and counts of the fixed groups are rewritten unless markedOnly is set, which suits a
// change of marks alone. The marked groups are deleted and made anew on either path, so an item id
// of theirs must not be kept across this call.
void CDlgLapTimerControl::buildSessionTree(bool markedOnly)
{
    std::vector<CString> names;
    loadCategoryNames(&names);
    if (!markedOnly)
    {
        m_pTree->SetItemText(m_analysis, wx(groupNodeText(names[0], m_counts.circuitTotal())));
        for (int c = 1; c <= 4; ++c)
        {
            m_pTree->SetItemText(m_categories[c - 1],
                                 wx(groupNodeText(names[c], m_counts.perRaceType[raceTypeOfCategory(c)])));
        }
        m_pTree->Expand(m_analysis);
        m_pTree->SetItemText(m_drag, wx(groupNodeText(langText(651), m_counts.perRaceType[4])));
        m_pTree->SetItemText(m_dataLog, wx(groupNodeText(langText(850), m_counts.perRaceType[5])));
        m_pTree->SetItemText(m_roadbook, wx(groupNodeText(langText(1002), m_counts.perRaceType[6])));
    }
    for (wxTreeItemId& group : m_marked)
    {
        if (group.IsOk())
            m_pTree->Delete(group);
        // Deleting a node leaves its id dangling. A group whose count is now 0 gets no new node
        // below, so its entry has to be reset here.
        group = wxTreeItemId();
    }
    if (!m_pSessListDb && !isLegacyMode())
        return;
    for (int g = 0; g < kMarkedGroupCount; ++g)
    {
        if (m_counts.marked[g] <= 0)
            continue;
        CString text;
        text.Format(L"%s (%d)", markedGroupName(g, names), m_counts.marked[g]);
        const int kind = markedGroupListKind(g);
        // Each group is inserted directly after the first separator and pushes the earlier ones
        // down, so the group with the highest index ends up on top.
        m_marked[g] = m_pTree->InsertItem(m_root, m_separators[0], wx(text), kImgStar, kImgStar,
                                          new CTreeNodeItem({0, kind, true, CString()}));
        for (size_t i = 0; i < m_counts.markNames[g].size(); ++i)
        {
            CString child;
            child.Format(L"%s (%d)", m_counts.markNames[g][i], m_counts.markNameCounts[g][i]);
            // A child differs from its group only by the mark name it carries, which
            // selectTreeNode passes on with the selection.
            m_pTree->AppendItem(m_marked[g], wx(child), kImgStar, kImgStar,
                                new CTreeNodeItem({0, kind, true, m_counts.markNames[g][i]}));
            // A node can only be expanded once it has a child, so this follows the append;
            // repeating it for later children changes nothing.
            m_pTree->Expand(m_marked[g]);
        }
    }
    fitColumnToNodes();
}

void CDlgLapTimerControl::rebuildAll()
{
    countTreeGroups();
    buildSessionTree(false);
}

void CDlgLapTimerControl::updateCurrentSessionNode()
{
    std::vector<CString> names;
    loadCategoryNames(&names);
    // The column is widened first because the room for the text is taken from the tree's width
    // afterwards.
    fitColumnToNodes();
    const wxString text = wx(currentSessionNodeText(m_pCurSession, names));
    wxString shown = text;
    // A long driver's name is shortened so the node still shows the date and the group whole;
    // the whole text is the node's tip.
    wxClientDC dc(m_pTree);
    dc.SetFont(m_pTree->GetFont());
    const int room = m_pTree->GetClientSize().x - nodeTextLeft(1) - kNodeTextEnd;
    if (m_pCurSession && dc.GetTextExtent(text).x > room)
    {
        // The name is shortened in a copy, so the session record that others read keeps the full
        // one.
        SessList_S nameless = *m_pCurSession;
        nameless.driver.Empty();
        // The text is measured without the driver, and the name gets what is left. With a room of
        // 200 pixels and 150 for the rest, the name is cut to 50; if the rest alone is too wide,
        // the name gets 0 and not a negative width.
        const int rest = dc.GetTextExtent(wx(currentSessionNodeText(&nameless, names))).x;
        nameless.driver = CString(
            wxControl::Ellipsize(wx(m_pCurSession->driver), dc, wxELLIPSIZE_END, std::max(0, room - rest))
                .wc_str());
        shown = wx(currentSessionNodeText(&nameless, names));
    }
    m_strCurrentNodeTip = shown == text ? wxString() : text;
    // This runs on every resize, so the node is left alone when its text has not changed.
    if (m_pTree->GetItemText(m_current) != shown)
        m_pTree->SetItemText(m_current, shown);
    const int image = raceTypeImage(m_pCurSession);
    m_pTree->SetItemImage(m_current, image, wxTreeItemIcon_Normal);
    m_pTree->SetItemImage(m_current, image, wxTreeItemIcon_Selected);
}

// Gives the x position at which a node's text starts, level 1 being the children of the hidden
// root. If the indent were 15 and the spacing 18, level 2 would give 2 * 15 + 18 + 16 + 4 = 68.
// updateCurrentSessionNode and widestNodeRight both rely on it, so they agree on the room.
int CDlgLapTimerControl::nodeTextLeft(int level) const
{
    // The tree's own layout: a hidden root's children at one indent, the image, a small gap.
    constexpr int kImageWidth = 16;
    constexpr int kImageGap = 4;
    return level * static_cast<int>(m_pTree->GetIndent()) + static_cast<int>(m_pTree->GetSpacing()) +
           kImageWidth + kImageGap;
}

int CDlgLapTimerControl::widestNodeRight() const
{
    // Measured from the texts: the tree brings its stored positions up to date only when it
    // paints next, too late here. The current session's node shortens its driver's name to fit.
    wxClientDC dc(m_pTree);
    dc.SetFont(m_pTree->GetFont());
    int widest = 0;
    // A lambda cannot call itself by name, so it receives itself as a parameter. It goes down only
    // into expanded nodes, as the children of a folded one need no room.
    const auto walk = [&](const wxTreeItemId& parent, int level, const auto& self) -> void {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = m_pTree->GetFirstChild(parent, cookie); item.IsOk();
             item = m_pTree->GetNextChild(parent, cookie))
        {
            if (item != m_current)
                widest = std::max(widest, nodeTextLeft(level) + dc.GetTextExtent(m_pTree->GetItemText(item)).x);
            else if (m_pCurSession)
            {
                // The date and the group whole, and the driver's name at least begun (a short
                // name whole: its ellipsis would take as much room).
                constexpr int kDriverBegun = 1;
                constexpr int kShortName = 6;
                std::vector<CString> names;
                loadCategoryNames(&names);
                SessList_S shortened = *m_pCurSession;
                // A name of seven letters or more counts as its first letter and three dots, one
                // of six or fewer in full. The column thus does not grow to suit a long name,
                // which updateCurrentSessionNode shortens instead.
                if (shortened.driver.GetLength() > kShortName)
                    shortened.driver = shortened.driver.Left(kDriverBegun) + L"...";
                widest = std::max(widest, nodeTextLeft(level) +
                                              dc.GetTextExtent(wx(currentSessionNodeText(&shortened, names))).x);
            }
            if (m_pTree->IsExpanded(item))
                self(item, level + 1, self);
        }
    };
    walk(m_root, 1, walk);
    return widest;
}

// Widens the column to suit the nodes but does not narrow it, so a sash the user dragged further
// stays there. It does nothing until the splitter is split with this panel as its first window,
// which covers the calls made during construction.
void CDlgLapTimerControl::fitColumnToNodes()
{
    auto* split = dynamic_cast<wxSplitterWindow*>(GetParent());
    if (!split || !split->IsSplit() || split->GetWindow1() != this)
        return;
    // The part of the panel's width that the tree cannot use for nodes, such as its border and a
    // vertical scroll bar.
    const int around = GetClientSize().x - m_pTree->GetClientSize().x;
    const int need = widestNodeRight() + kNodeTextEnd + around;
    // The session list beside keeps most of the window.
    const int most = split->GetClientSize().x / 3;
    // In a splitter 1200 wide the limit is 400: a need of 450 moves a sash at 300 to 400, while a
    // sash already at 420 stays.
    const int want = std::min(need, most);
    if (want > split->GetSashPosition())
        split->SetSashPosition(want);
}

void CDlgLapTimerControl::fillTrackCombo()
{
    const int sel = m_pTrackCombo->GetSelection();
    // The selection is remembered by track id, since positions shift when the list is filled
    // again. If that track no longer appears, the first entry is selected.
    const intptr_t keep = sel >= 0 ? reinterpret_cast<intptr_t>(m_pTrackCombo->GetClientData(sel)) : 0;
    m_pTrackCombo->Clear();
    m_pTrackCombo->Append(wx(langText(758)), reinterpret_cast<void*>(intptr_t(0)));
    int select = 0;
    if (m_pSessListDb && m_pTrackMapDb)
    {
        std::vector<int> ids;
        {
            CSessListDb::COpenScope scope(*m_pSessListDb);
            const int n = m_pSessListDb->countCircuitMapIds();
            // A negative count would turn into a huge size in resize, so it is taken as 0.
            ids.resize(std::max(n, 0));
            if (n > 0)
                m_pSessListDb->queryCircuitMapIds(ids.data(), n);
        }
        const WORD language = CRegistrySetting::g_GetDisplayLanguage();
        for (int id : ids)
        {
            TrackMap_S map;
            // An id that sessions still use but the track database does not know gets no entry.
            if (!m_pTrackMapDb->queryTrackMapById(id, &map, false))
                continue;
            const int at = m_pTrackCombo->Append(wx(m_pTrackMapDb->getTrackDisplayName(id, language)),
                                                 reinterpret_cast<void*>(intptr_t(id)));
            if (id == keep)
                select = at;
        }
    }
    m_pTrackCombo->SetSelection(select);
}

// Shows the session's own name when it has no map id or its name starts with an asterisk, and
// otherwise the track's name in the display language. For a session that is not on a circuit the
// old text stays, as onSessionSelected hides the label then.
void CDlgLapTimerControl::updateTrackNameLabel()
{
    if (!m_pSessListDb || !m_pTrackMapDb || !isCircuitSession(m_pCurSession))
        return;
    if (m_pCurSession->mapId < 1 || m_pCurSession->sName.Left(1) == L"*")
        m_pTrackName->SetLabel(wx(m_pCurSession->sName));
    else
        m_pTrackName->SetLabel(wx(m_pTrackMapDb->getTrackDisplayName(
            m_pCurSession->mapId, CRegistrySetting::g_GetDisplayLanguage())));
}

void CDlgLapTimerControl::selectTreeNode(const wxTreeItemId& item)
{
    const TreeNodeData_S* d = nodeData(item);
    if (!d)
        return;
    // Remembered so that onTrackFilterChanged can send the same group again with another track.
    m_nLastListKind = d->listKind;
    m_bLastMarked = d->marked;
    TreeSelection_S sel;
    // The selection lives on the stack, so its address is good only until the broadcast returns.
    sel.kind = d->kind;
    sel.listKind = d->listKind;
    sel.marked = d->marked;
    sel.markName = d->markName;
    sel.usedPercent = 0;
    sel.trackFilter = m_nTrackFilter;
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_TREE_NODE_SELECTED, &sel);
}

// Needs the counts, since it picks the group of the newest session's race type and falls back to
// the circuit group. SelectItem only marks the node, so selectTreeNode has to send the notice.
void CDlgLapTimerControl::selectInitialGroup()
{
    wxTreeItemId item = groupNodeOfRaceType(m_counts.newestRaceType);
    if (!item.IsOk())
        item = m_analysis;
    m_pTree->SelectItem(item);
    selectTreeNode(item);
    m_bReady = true;
}

void CDlgLapTimerControl::clickItem(const wxTreeItemId& item)
{
    if (!item.IsOk() || !isSelectable(item))
        return;
    m_frame.startSessionBatchCalc();
    selectTreeNode(item);
}

void CDlgLapTimerControl::rightClickItem(const wxTreeItemId& item)
{
    for (const wxTreeItemId& c : m_categories)
    {
        if (c == item)
        {
            openCategoryEditor();
            return;
        }
    }
}

void CDlgLapTimerControl::openCategoryEditor()
{
    // Without a parent and watched: the main window may close (and take this panel with it)
    // while the editor waits; the panel then ends the editor, which goes by itself.
    wxWeakRef<CDlgLapTimerControl> self(this);
    auto* editor = new CDlgNodeNameEditor(nullptr);
    m_pEditor = editor;
    // Events keep running while the editor is open, and this panel may be destroyed meanwhile. No
    // member may be used after this call until self has been tested, which is why the editor is
    // destroyed through the local pointer.
    const int answer = editor->ShowModal();
    editor->Destroy();
    if (!self || answer != wxID_OK)
        return;
    rebuildAll();
    updateCurrentSessionNode();
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_SESSION_LIST_CHANGED, nullptr);
}

// True only if the stored line could be read and still holds the unset mark. While m_pEditor is
// set the answer is no, so a second editor is not opened over the first.
bool CDlgLapTimerControl::categoryNamesNeverSet() const
{
    CString line;
    return !m_pEditor && readCategoryNameLine(line) && line == kCategoryNamesUnset;
}

void CDlgLapTimerControl::askCategoryNamesOnce()
{
    // Tested again because this runs later from the event loop: several notices may have queued a
    // call before the first one wrote the defaults.
    if (!categoryNamesNeverSet())
        return;
    // The names are asked for once: the defaults are written first, so an editor closed without
    // saving (or by the program's end) leaves names that count as set, and the question does not
    // come back at every start.
    std::vector<CString> defaults;
    for (int i = 0; i < kCategoryNameCount; ++i)
        defaults.push_back(defaultCategoryName(i));
    saveCategoryNames(defaults);
    openCategoryEditor();
}

void CDlgLapTimerControl::onTrackFilterChanged()
{
    m_frame.startSessionBatchCalc();
    const int sel = m_pTrackCombo->GetSelection();
    m_nTrackFilter =
        sel >= 0 ? static_cast<int>(reinterpret_cast<intptr_t>(m_pTrackCombo->GetClientData(sel))) : 0;
    rebuildAll();
    TreeSelection_S s;
    s.kind = 0;
    s.listKind = m_nLastListKind;
    s.marked = m_bLastMarked;
    s.trackFilter = m_nTrackFilter;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_TREE_NODE_SELECTED, &s);
}

void CDlgLapTimerControl::broadcastRotation(int heading, bool fromUser)
{
    TrackRotation_S r;
    r.heading = heading;
    r.fromUser = fromUser;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_TRACK_ROTATION_CHANGED, &r);
}

void CDlgLapTimerControl::onRotationMoved()
{
    broadcastRotation(m_pRotation->GetValue(), true);
}

// Turns the small map, remembers the heading for storeRotation and drops the loaded track picture.
// With repaint the map is drawn before the call returns, otherwise at the next paint event.
void CDlgLapTimerControl::setTraceRotation(int heading, bool repaint)
{
    m_nMapRotation = heading;
    CRacingTraceCore& map = m_pSmallMap->core();
    map.m_proj.setRotation(heading);
    map.m_dRotationDeg = heading;
    // The track picture is turned when it is loaded; the points are projected again.
    map.m_bImageLoaded = false;
    map.m_bImagePlaced = false;
    // Setting the unchanged centre again is what applies the new rotation to the points. A map
    // that has no width yet is only marked as changed.
    if (map.clientWidth() > 0)
        map.setCenter(map.m_proj.m_dCenterLat, map.m_proj.m_dCenterLon);
    else
        map.markDataChanged();
    m_pSmallMap->Refresh(false);
    if (repaint)
        m_pSmallMap->Update();
}

void CDlgLapTimerControl::showAreaFrame(const double* corners)
{
    m_pSmallMap->core().fitBounds(corners[0], corners[1], corners[2], corners[3]);
}

bool CDlgLapTimerControl::forwardMouseToSmallMap(wxMouseEvent& event)
{
    // A press, release or move over the small map that reached the panel belongs to the map.
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    // Events that come from the map itself are refused. The forwarded copy names the map as its
    // source, so it could not be sent round again if it came back here.
    if (!source || source == m_pSmallMap)
        return false;
    // The position is relative to the window that raised the event, so it goes through screen
    // coordinates to reach the map's own.
    const wxPoint screen = source->ClientToScreen(event.GetPosition());
    if (!m_pSmallMap->GetScreenRect().Contains(screen))
        return false;
    wxMouseEvent forwarded(event);
    forwarded.SetEventObject(m_pSmallMap);
    forwarded.SetPosition(m_pSmallMap->ScreenToClient(screen));
    m_pSmallMap->GetEventHandler()->ProcessEvent(forwarded);
    return true;
}

void CDlgLapTimerControl::onChangeTrack()
{
    m_frame.startSessionBatchCalc();
    if (!m_pCurSession || !m_frame.services().selectTrack)
        return;
    if (m_frame.services().selectTrack(m_frame, m_pCurSession->id, false))
    {
        m_frame.reCalculateAndRefresh(m_pCurSession->id);
        // The session may now belong to a track that had no entry before, or have left one without
        // sessions.
        fillTrackCombo();
    }
}

// Saves the map's turn with the current session's track, found by map id or, without one, by name.
// As the timer calls it once a second, a slider dragged from 10 to 90 within that second causes
// one write and not eighty.
void CDlgLapTimerControl::storeRotation()
{
    if (!m_pLocalTrackDb || !m_pCurSession || m_nMapRotation == m_dLastRotation)
        return;
    LocalTrack_S track;
    const bool found = m_pCurSession->mapId > 0
                           ? m_pLocalTrackDb->queryTrackByMapId(m_pCurSession->mapId, &track)
                           : m_pLocalTrackDb->queryTrackByName(m_pCurSession->sName, &track);
    // Only the map's turn is lost, and the next call tries again: the last one stored stays.
    if (found && !m_pLocalTrackDb->setTrackHeading(track.id, m_nMapRotation))
    {
        writeDebugLog(L"[CDlgLapTimerControl::storeRotation] heading ... [fail]\n");
        return;
    }
    // Also reached when no track was found: there is nothing to store then, and the search is not
    // repeated every second for the same heading.
    m_dLastRotation = m_nMapRotation;
}

// Fetches the current session and brings label, gates and trace into line with it. Without a
// session the map is emptied.
void CDlgLapTimerControl::refreshCurSession()
{
    m_pCurSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    CRacingTraceCore& map = m_pSmallMap->core();
    if (!m_pCurSession)
    {
        m_gateLines.clear();
        map.setBeaconArray(nullptr);
        map.setSessions(nullptr, 0);
        return;
    }
    updateTrackNameLabel();
    // The gates are kept in a member and not a local, because the map is handed the address of the
    // vector.
    m_gateLines = m_frame.currentGateLines();
    map.setBeaconArray(&m_gateLines);
    // A session without laps is given to the map as a whole; for one with laps the map loads the
    // points itself.
    if (m_pCurSession->laps <= 0)
    {
        const SessList_S copy = *m_pCurSession;
        map.setSessions(&copy, 1);
    }
    else
    {
        map.reloadSessionPoints();
    }
}

void CDlgLapTimerControl::reloadTrackGates()
{
    if (!m_pCurSession)
        return;
    m_gateLines = m_frame.currentGateLines();
    m_pSmallMap->core().setBeaconArray(&m_gateLines);
}

// Brings the whole panel to the newly selected session. The heading goes out before
// refreshCurSession loads the trace, and the controls are set last, from the values that result.
void CDlgLapTimerControl::onSessionSelected()
{
    m_pCurSession = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    // The map follows 301 by itself too, but the registry does not say who hears it first: it
    // must know the new session before it loads its laps below.
    m_pSmallMap->core().onAppNotify(NOTIFY_SESSION_SELECTED, nullptr);
    updateCurrentSessionNode();
    const bool circuit = isCircuitSession(m_pCurSession);
    // A session off a circuit has no stored heading, so a turn left over from the session before
    // is set back to 0.
    if (!circuit)
        broadcastRotation(0, false);
    else
    {
        int heading = 0;
        if (m_pLocalTrackDb)
        {
            LocalTrack_S track;
            const bool found = m_pCurSession->mapId > 0
                                   ? m_pLocalTrackDb->queryTrackByMapId(m_pCurSession->mapId, &track)
                                   : m_pLocalTrackDb->queryTrackByName(m_pCurSession->sName, &track);
            if (found)
                heading = static_cast<int>(track.trackHeading);
        }
        fillTrackCombo();
        broadcastRotation(heading, false);
    }
    refreshCurSession();
    // Taken from m_nMapRotation, which setTraceRotation sets, and not from the local heading, so
    // the slider shows the turn the map really has.
    m_pRotation->SetValue(m_nMapRotation);
    // The heading just shown counts as stored; without this the next timer tick would write it
    // back to the track.
    m_dLastRotation = m_nMapRotation;
    m_pRotation->Enable(m_pCurSession != nullptr);
    m_pTrackName->Show(circuit);
    m_pRotation->Show(circuit);
    m_pRotateButton->Show(circuit);
    // Until the track selector is installed the button could only do nothing.
    m_pChangeTrack->Enable(circuit && m_frame.services().selectTrack);
    // Hiding or showing the label and the rotation row changes the room left for the tree.
    Layout();
}

// Type 0 shows the model alone. Other types add the name in brackets, so model A with name B reads
// "A (B)", and a language text stands in for a missing name.
CString CDlgLapTimerControl::deviceNodeText() const
{
    if (m_nDeviceType == 0)
        return m_strDeviceModel;
    return m_strDeviceModel + L" (" + (m_strDeviceName.IsEmpty() ? langText(675) : m_strDeviceName) + L")";
}

// Replaces the node instead of changing it, so there is at most one and it stands at the end of
// the tree.
void CDlgLapTimerControl::insertDeviceNode()
{
    if (m_device.IsOk())
        m_pTree->Delete(m_device);
    m_device = appendRoot(wx(deviceNodeText()), {1, 0, false, CString()}, kImgDevice);
    fitColumnToNodes();
}

// A device counts as attached only with a model number of 0 or more. Otherwise the node goes and
// its id is reset, as the other methods test that id to see whether there is a device.
void CDlgLapTimerControl::applyDeviceState(const DeviceStateInfo_S& info)
{
    m_bDeviceAttached = info.attached && info.devModel >= 0;
    if (!m_bDeviceAttached)
    {
        if (m_device.IsOk())
            m_pTree->Delete(m_device);
        m_device = wxTreeItemId();
        m_nDeviceType = -1;
        m_strDeviceName.Empty();
        return;
    }
    // All three fields must be set before insertDeviceNode, which builds the node's text from
    // them.
    m_nDeviceType = info.devModel;
    m_strDeviceModel = info.modelName;
    m_strDeviceName = info.deviceName;
    insertDeviceNode();
}

void CDlgLapTimerControl::setDeviceName(const CString& name)
{
    m_strDeviceName = name;
    if (m_device.IsOk())
        m_pTree->SetItemText(m_device, wx(deviceNodeText()));
    fitColumnToNodes();
}

void CDlgLapTimerControl::onNotice(const CNotice& notice)
{
    switch (notice.code())
    {
    case NOTIFY_SESSION_SELECTED:
        onSessionSelected();
        break;
    case NOTIFY_LANGUAGE_CHANGED:
        rebuildAll();
        if (m_device.IsOk())
            m_pTree->SetItemText(m_device, wx(deviceNodeText()));
        // The current session's node names its group, whose name may be a text of the language.
        updateCurrentSessionNode();
        fillTrackCombo();
        updateTrackNameLabel();
        m_pChangeTrack->SetLabel(wx(langText(918)));
        break;
    case NOTIFY_TREE_NODE_SELECTED:
        // Follows a device selection made elsewhere. SelectItem sends no notice from this panel,
        // so this cannot start a loop.
        if (notice.treeSelection() && notice.treeSelection()->kind == 1 && m_device.IsOk())
            m_pTree->SelectItem(m_device);
        break;
    case NOTIFY_MAP_AREA_CHANGED:
        // The small map's own view is not a frame to show on itself.
        if (notice.mapArea() && notice.sender() != m_pSmallMap->core().notifyId())
            showAreaFrame(notice.mapArea()->corners);
        break;
    case NOTIFY_DEVICE_STATE:
        if (notice.deviceState())
            applyDeviceState(*notice.deviceState());
        break;
    case NOTIFY_SESSIONS_IMPORTED: {
        // A notice without a race type gives -1 here; if no group node fits, the tree is still
        // rebuilt but no selection is sent.
        const wxTreeItemId item = groupNodeOfRaceType(notice.importedRaceType().value_or(-1));
        if (item.IsOk())
            m_pTree->SelectItem(item);
        // The fixed group nodes survive a rebuild, so the item is still valid afterwards. The
        // selection is sent after it, when the counts already include the imported sessions.
        rebuildAll();
        if (item.IsOk())
            selectTreeNode(item);
        break;
    }
    case NOTIFY_SESSIONS_REMOVED:
        rebuildAll();
        break;
    case NOTIFY_SESSION_MARK_CHANGED:
        // A mark does not change how many sessions a fixed group holds, so only the marked groups
        // are rebuilt.
        countTreeGroups();
        buildSessionTree(true);
        break;
    case NOTIFY_OFFICIAL_DATA_CHANGED:
        // Asked from the event loop, not from inside the broadcaster's own handler (a timer).
        if (categoryNamesNeverSet())
            CallAfter([this] { askCategoryNamesOnce(); });
        break;
    case NOTIFY_USER_TRACKS_CHANGED:
        updateTrackNameLabel();
        break;
    default:
        break;
    }
}
