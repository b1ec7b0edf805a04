// The function-key half of the key assignment page: the feature tree to pick from, the list of
// programmed features with its detail fields, the conversion between that list and the key's
// feature records, and the look-ups that turn a feature's reference (a key, a hunt group, a
// call variant, an ACD group) into a display text. What a feature offers depends on the
// interface version, on the terminals' hardware types and on whether one key is edited.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "frvsubscriber/candidates.h"
#include "frvsubscriber/key_page_ids.h"
#include "frvsubscriber/key_sheet.h"
#include "frvsubscriber/module.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "ui/list_control.h"
#include "ui/resources.h"
#include "ui/tree_control.h"

namespace frvsubscriber {

namespace com = platform::com;
namespace ui = platform::ui;
using namespace key_page_ids;

namespace {

std::string text_of(int id) { return ui::load_string({&module_resources()}, id); }

std::string talm_text(int lm) {
  if (lm == 137) return text_of(402);  // "Take": a feature of newer interface versions
  return FrvEnumText(FrvGetStringFromTalm, static_cast<vs_talm_t>(lm));
}

// Reverses talm_text. StoreFeatureList gets the feature number back from the text in column 0, so
// both functions must treat 137 alike.
vs_talm_t talm_of(const std::string& text) {
  if (text == text_of(402)) return static_cast<vs_talm_t>(137);
  return FrvGetTalmFromString(text.c_str());
}

// Bounded by the array size, since a full field may have no terminating zero.
template <size_t N>
std::string field(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}
// Cuts at N and pads with zeros; text that fills the field gets no terminator.
template <size_t N>
void put(char (&f)[N], const std::string& text) {
  std::memset(f, 0, N);
  std::memcpy(f, text.data(), std::min(text.size(), N));
}


// Reads the digits at the start and ignores the rest: "12 / Fa. 3" gives 12. Text that does not
// begin with a digit gives 0.
long leading_number(const std::string& text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return n ? std::atol(text.substr(0, n).c_str()) : 0;
}

bool in(int lm, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), lm) != list.end(); }
// Features that carry a destination number in column 2 in the Single5 and Version3 branches. The
// remaining branch has its own shorter list, spelled out where it is used.
bool destination_feature(int lm) { return in(lm, {24, 25, 26, 35, 61, 122, 123, 124, 125, 128}); }

// ---- the trees

// A tree of groups (text id, children) and features (value).
struct Node {
  // A node sets either group or feature and leaves the other 0; insert tells the two apart by
  // group.
  int group = 0;
  int feature = 0;
  std::vector<Node> children;
};
Node F(int lm) { return Node{0, lm, {}}; }
Node G(int text, std::vector<Node> children) { return Node{text, 0, std::move(children)}; }

// One such terminal in the selection is enough for tree_for to choose the short tree.
bool dect_line(vs_egtyphw_t t) {
  return t == VS_EGTYPHW_QZ44 || t == VS_EGTYPHW_QZ45 || t == VS_EGTYPHW_QZ43 || t == VS_EGTYPHW_QZ49 ||
         in(static_cast<int>(t), {46, 47, 48, 50});
}
bool headset_family(vs_egtyphw_t t) {
  const int v = static_cast<int>(t);
  return (v >= 23 && v <= 28) || (v >= 37 && v <= 44);
}

// Builds the tree to pick from. Hardware is tested before the version: a single dect_line terminal
// gives the short tree whatever the version. Below version 3 the tree is fixed; above that,
// branches are added step by step. A feature added here also needs its cases in details_of,
// label_shown, FillFeatureList and StoreFeatureList if it has details to show or keep.
std::vector<Node> tree_for(const std::vector<vs_egtyphw_t>& hardware, uint32_t v, bool single) {
  if (std::any_of(hardware.begin(), hardware.end(), dect_line)) {
    return {F(35),
            G(195, {G(247, {F(38), F(113)})}),
            G(198, {G(251, {F(61)})}),
            G(200, {G(307, {F(32), F(108)})}),
            G(254, {F(39), F(132), F(130), F(131), F(128), F(126)}),
            G(255, {G(256, {F(37)})})};
  }
  if (v < 3) {
    return {G(195, {F(35), F(1), F(2)}),
            G(196, {F(6), F(8)}),
            G(197, {F(12), F(13), F(14)}),
            G(198, {F(15), F(61)}),
            G(199, {F(16), F(18), F(19), F(20), F(21), F(22), F(23)}),
            G(200, {F(24), F(25), F(26), F(27), F(28), F(29), F(30), F(31), F(32), F(33), F(34)})};
  }
  // All terminals must belong to the family. The empty test is needed because all_of is true for
  // an empty list.
  const bool headset = !hardware.empty() && std::all_of(hardware.begin(), hardware.end(), headset_family);
  // These features refer to another key or group, so they are offered when one key is edited and
  // the version is at least 5.
  const bool s5 = v >= 5 && single;
  std::vector<Node> calls{G(247, {F(38), F(113)}), F(80), F(2)};
  if (s5)
    for (int lm : {3, 4, 5, 110}) calls.push_back(F(lm));
  calls.push_back(F(73));
  std::vector<Node> forwarded{F(6)};
  if (s5) forwarded.push_back(F(7)), forwarded.push_back(F(114));
  forwarded.push_back(F(8));
  std::vector<Node> volume{F(41), F(46), F(45)};
  if (v >= 10 && headset) volume.push_back(F(134));
  std::vector<Node> adapter{F(57), F(56), F(116)};
  if (v < 5)
    for (int lm : {117, 118, 68}) adapter.push_back(F(lm));
  std::vector<Node> settings{G(249, volume), G(250, {F(42), F(43)}), F(70), F(15), F(60),
                             G(251, {G(252, adapter), F(53), F(61)}), G(253, {F(47), F(69), F(36), F(44)})};
  if (v >= 10 && headset) settings.push_back(G(270, {F(135), F(134), F(136)}));
  settings.push_back(F(66));
  std::vector<Node> blocking{F(16)};
  if (s5) blocking.push_back(F(17));
  for (int lm : {18, 71, 19, 20, 21, 22}) blocking.push_back(F(lm));
  std::vector<Node> connections;
  // Below version 5 the connection features form one flat list, with 108 added from version 4;
  // later versions sort them into subgroups, where 137 joins from version 13.
  if (v < 5) {
    for (int lm : {98, 24, 25, 72, 27, 28, 29, 30, 31, 32, 33, 34, 93}) connections.push_back(F(lm));
    if (v >= 4) connections.push_back(F(108));
  } else {
    std::vector<Node> pickup{F(98), F(24)};
    if (v >= 13) pickup.push_back(F(137));
    connections = {G(304, pickup), G(305, {F(25), F(72)}), G(306, {F(27), F(28), F(29), F(30)}),
                   G(307, {F(31), F(32), F(33), F(34), F(127), F(111), F(93), F(108)})};
  }
  std::vector<Node> special{F(23), F(59), F(39), F(126)};
  if (v >= 7) special.push_back(F(128));
  if (v >= 8)
    for (int lm : {132, 130, 131, 133}) special.push_back(F(lm));
  std::vector<Node> subscriber;
  if (v >= 5) subscriber = {G(196, {F(119), F(121)}), F(122), F(123), F(124), F(125)};
  return {F(35),
          G(195, calls),
          G(196, forwarded),
          G(197, {G(248, {F(10), F(9), F(115), F(11)}), F(14), F(12), F(13)}),
          G(198, settings),
          G(199, blocking),
          G(200, connections),
          G(254, special),
          G(255, {G(256, {F(76), F(37)}), G(257, subscriber)})};
}

// Groups get item data 0 and features their number. UpdateAddButton and AddFeature take 0 to mean
// that there is nothing to add.
void insert(ui::TreeControl& tree, ui::TreeItem parent, const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    if (n.group) {
      const ui::TreeItem item = tree.insert_item(parent, text_of(n.group), 0);
      insert(tree, item, n.children);
    } else {
      tree.insert_item(parent, talm_text(n.feature), static_cast<uintptr_t>(n.feature));
    }
  }
}

// ---- details

enum Detail : unsigned {
  // Bits for the caption and control pairs a feature shows. kDestination and kTenant use the same
  // pair with different captions, as do kReference, kSubscriber and kMessage, so details_of
  // combines at most one bit of each set.
  kDestination = 1, kTenant = 2, kCallType = 4, kTransfer = 8, kReference = 16, kMessage = 32, kSubscriber = 64
};
struct Details {
  unsigned pairs = 0;
  int reference = 0;  // vs_fkttaref_t of the reference caption
};

// Tells which detail fields a feature has in a branch, and for references which kind the caption
// names. For example, feature 4 in Single5 gives destination plus reference of kind 1, while in
// Version3 it gives nothing. Bits set here should match the columns that FillFeatureList writes
// and StoreFeatureList reads.
Details details_of(FeatureBranch b, int lm) {
  if (b == FeatureBranch::Single5) {
    if (lm == 3) return {kReference, 1};
    if (lm == 4 || lm == 5 || lm == 110) return {kDestination | kReference, 1};
    if (lm == 6) return {kDestination | kCallType | kTransfer};
    if (lm == 7) return {kTransfer | kDestination | kCallType | kReference, 1};
    if (lm == 16) return {kCallType};
    if (lm == 17) return {kCallType | kReference, 1};
    if (destination_feature(lm)) return {kDestination};
    if (lm == 37) return {kReference | kTenant, 3};
    if (lm == 126) return {kTenant};
    if (lm == 114 || lm == 121) return {kDestination | kCallType | kReference, 2};
    if (lm == 119) return {kTransfer | kDestination | kCallType | kSubscriber};
    if (lm == 129) return {kReference, 2};
    if (lm == 132) return {kReference, 4};
    if (lm == 133) return {kMessage | kDestination};
    return {};
  }
  if (b == FeatureBranch::Version3) {
    if (lm == 6) return {kDestination | kCallType | kTransfer};
    if (lm == 16) return {kCallType};
    if (destination_feature(lm)) return {kDestination};
    if (lm == 37 || lm == 126) return {kTenant};
    return {};
  }
  if (lm == 1 || lm == 16) return {kCallType};
  if (lm == 6) return {kDestination | kCallType | kTransfer};
  if (in(lm, {24, 25, 26, 35, 61})) return {kDestination};
  return {};
}

// Tells whether the label field is shown. Single5 lists the exceptions within 2 to 137, so 50 is
// hidden by the range 48 to 52 and 53 is shown. The other two branches list the features that do
// have a label.
bool label_shown(FeatureBranch b, int lm) {
  if (b == FeatureBranch::Single5) {
    if (lm < 2 || lm > 137) return false;
    if (in(lm, {26, 40, 54, 55, 58, 67, 74, 75, 94, 95, 96, 97, 109, 112, 120, 128, 132})) return false;
    if ((lm >= 48 && lm <= 52) || (lm >= 62 && lm <= 65) || (lm >= 77 && lm <= 79) || (lm >= 81 && lm <= 92) ||
        (lm >= 99 && lm <= 107))
      return false;
    return true;
  }
  if (b == FeatureBranch::Version3)
    return in(lm, {2, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32,
                   33, 34, 35, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 53, 56, 57, 59, 60, 61, 66, 68, 69, 70,
                   71, 72, 76, 80, 93, 98, 108, 113, 115, 116, 117, 118, 122, 123, 124, 125, 126, 137});
  return in(lm, {1, 2, 6, 8}) || (lm >= 12 && lm <= 35) || lm == 61;
}

// Callers test the result for null and then do without the look-up.
template <class I>
com::ComPtr<I> interface_of(frvtools::TelvoSession& session) {
  return session.as<I>();
}

}  // namespace

// ---- tree and list

void CTaPropPage::BuildTree() {
  // Without a sheet there are no hardware types and no single key, so the tree depends on the
  // version alone.
  ui::TreeControl& tree = *ctl(IDC_TREE).tree;
  tree.delete_all();
  insert(tree, ui::TVI_ROOT, tree_for(sheet_ ? sheet_->hardware_types : std::vector<vs_egtyphw_t>{}, version_,
                                      sheet_ && sheet_->keys.size() == 1));
}

// Column order is relied on throughout: 0 feature, 1 label, 2 destination or tenant, 3 call type,
// 4 transfer, 5 reference. Column 5 exists in the Single5 branch alone, so code that runs for
// other branches checks the column count first. The columns must exist before rows are added,
// because the row texts are sized by their count.
void CTaPropPage::BuildColumns() {
  ui::ListControl& list = *ctl(IDC_FEATURES).list;
  while (list.column_count() > 0) list.delete_column(0);
  const std::pair<int, int> columns[] = {{243, 55}, {242, 75}, {244, 50}, {245, 40}, {246, 40}, {266, 40}};
  const int count = Branch() == FeatureBranch::Single5 ? 6 : 5;
  for (int i = 0; i < count; ++i) list.insert_column(i, ui::ListColumn{text_of(columns[i].first), ui::LVCFMT_LEFT,
                                                                     columns[i].second, 0});
}

namespace {

// A row carries a number as its item data, and feature_table_ maps that number to the full record.
// The number travels with the row when it is moved, so the table needs no update.
std::vector<uint8_t> key_bytes(uintptr_t key) {
  std::vector<uint8_t> bytes(sizeof key);
  std::memcpy(bytes.data(), &key, sizeof key);
  return bytes;
}

uintptr_t row_key(ui::ListControl& list, int row) {
  uintptr_t key = 0;
  const std::vector<uint8_t>& d = list.row(row).data;
  if (d.size() == sizeof key) std::memcpy(&key, d.data(), sizeof key);
  return key;
}

}  // namespace

// The first selected row, or a negative value when none is selected.
int CTaPropPage::SelectedRow() const {
  const ui::ListControl& list = *ctl(IDC_FEATURES).list;
  return list.next_selected(-1);
}

// Adding needs a feature rather than a group in the tree, room below max_features_, and a key
// whose chosen type is a function key.
void CTaPropPage::UpdateAddButton() {
  ui::TreeControl& tree = *ctl(IDC_TREE).tree;
  const ui::TreeItem item = tree.selection();
  const bool feature = item && tree.exists(item) && tree.data(item) != 0;
  enable(IDC_ADD, feature && static_cast<unsigned>(ctl(IDC_FEATURES).list->count()) < max_features_ &&
                      FrvGetTatypFromString(type_text_.c_str()) == VS_TATYP_FKT);
}

// Tests the selection and the limit itself, because a double click in the tree arrives here
// without going through the button.
void CTaPropPage::AddFeature() {
  ui::TreeControl& tree = *ctl(IDC_TREE).tree;
  ui::ListControl& list = *ctl(IDC_FEATURES).list;
  const ui::TreeItem item = tree.selection();
  if (!item || !tree.exists(item) || tree.data(item) == 0) return;
  if (static_cast<unsigned>(list.count()) >= max_features_) return;
  const int lm = static_cast<int>(tree.data(item));
  const uintptr_t key = ++counter_;
  ui::ListRow row;
  row.data = key_bytes(key);
  row.texts.assign(static_cast<size_t>(list.column_count()), std::string());
  row.texts[0] = talm_text(lm);
  list.insert_item(list.count(), row);
  vs_talminfo2_t record{};
  record.lm = static_cast<vs_talm_t>(lm);
  // The new record holds just the feature number; its reference is therefore all zero.
  feature_table_[key] = record;
  UpdateAddButton();
}

void CTaPropPage::DeleteFeatures() {
  ui::ListControl& list = *ctl(IDC_FEATURES).list;
  // Runs from the last row up, so that a deletion does not shift rows still to be visited.
  for (int row = list.count() - 1; row >= 0; --row) {
    if (!(list.item_state(row) & ui::LVIS_SELECTED)) continue;
    // The key is read from the row, so the table entry has to go before the row does.
    feature_table_.erase(row_key(list, row));
    list.delete_item(row);
  }
  UpdateFeatureDetails();
  UpdateAddButton();
}

// Moves the first selected row by delta, -1 for up and 1 for down. At either end of the list, or
// without a selection, nothing happens.
void CTaPropPage::MoveFeature(int delta) {
  ui::ListControl& list = *ctl(IDC_FEATURES).list;
  const int row = SelectedRow();
  const int other = row + delta;
  if (row < 0 || other < 0 || other >= list.count()) return;
  // The two rows change places with all their texts and their item data.
  ui::ListRow a = list.row(row), b = list.row(other);
  // The copies are inserted without their old selection and focus, which are set anew on the moved
  // row at the end.
  a.state = b.state = 0;
  // Each delete is followed by an insert at the same index, so the other row's index still holds
  // for the second pair, whichever of the two is higher.
  list.delete_item(row);
  list.insert_item(row, b);
  list.delete_item(other);
  list.insert_item(other, a);
  list.select_only(other);
  list.set_item_state(other, ui::LVIS_FOCUSED, ui::LVIS_FOCUSED);
}

// Rebuilds the rows from features_. Texts that show everything are read back from the columns
// later; a reference cannot be recovered from its display text, so the whole record is also kept
// in feature_table_ under the row's key.
void CTaPropPage::FillFeatureList() {
  ui::ListControl& list = *ctl(IDC_FEATURES).list;
  list.delete_all();
  const FeatureBranch b = Branch();
  for (const vs_talminfo2_t& f : features_) {
    const int lm = static_cast<int>(f.lm);
    const uintptr_t key = ++counter_;
    ui::ListRow row;
    row.data = key_bytes(key);
    row.texts.assign(static_cast<size_t>(list.column_count()), std::string());
    row.texts[0] = talm_text(lm);
    row.texts[1] = field(f.talabel.talabel);
    feature_table_[key] = f;
    // Texts for a column the branch does not have are dropped instead of writing past the end of
    // row.texts.
    auto set = [&](int col, const std::string& text) {
      if (col < list.column_count()) row.texts[static_cast<size_t>(col)] = text;
    };
    const std::string dest = field(f.zielrnr.zielrnr);
    const std::string call_type = f.verbart ? FrvEnumText(FrvGetStringFromVerbindungsart, f.verbart) : std::string();
    const std::string transfer = f.umlart ? FrvEnumText(FrvGetStringFromUmlart, f.umlart) : std::string();
    const std::string tenant = std::to_string(f.firmanr);
    if (b == FeatureBranch::Single5) {
      if (in(lm, {3, 5, 129, 132})) set(5, FormatReference(f.lm, f.reftaid));
      if (lm == 4 || lm == 110) set(2, dest), set(5, FormatReference(f.lm, f.reftaid));
      if (lm == 6 || lm == 7 || lm == 119) set(2, dest), set(3, call_type), set(4, transfer);
      if (lm == 7) set(5, FormatReference(f.lm, f.reftaid));
      // The tenant has no detail field for this feature, but it must be in column 2 because
      // StoreFeatureList takes it from there.
      if (lm == 16) set(3, call_type), set(2, tenant);
      if (lm == 17) set(3, call_type), set(5, FormatReference(f.lm, f.reftaid));
      if (destination_feature(lm)) set(2, dest);
      if (lm == 37) {
        set(2, tenant);
        if (sheet_ && sheet_->candidates) {
          auto& cache = sheet_->candidates->CallVariants(egid_);
          // The variant number alone does not identify an entry; the tenant number has to match
          // too.
          for (const CallVariantEntry& e : cache)
            if (e.variant == frvtools::id_value(f.reftaid) && e.fanr == f.firmanr) set(5, e.text);
        }
      }
      if (lm == 114 || lm == 121) set(2, dest), set(3, call_type), set(5, FormatReference(f.lm, f.reftaid));
      // For 119 the reference id holds up to four characters of text rather than an id, so it is
      // shown as it stands.
      if (lm == 119) set(5, std::string(f.reftaid.id, strnlen(f.reftaid.id, 4)));
      if (lm == 126) set(2, tenant);
      // For 133 the two texts trade places: the record's destination field holds the message shown
      // in column 5, and column 2 shows the incoming number of the key that the reference id
      // names.
      if (lm == 133) {
        set(5, dest);
        if (frvtools::id_value(f.reftaid) != 0) {
          // A failed look-up is reported and leaves column 2 empty; the row is still added.
          try {
            frvtools::as_com_error([&] {
              frvtools::TelvoSession session;
              if (auto three = interface_of<telvo::ITelvo3>(session)) {
                vs_id_t id = f.reftaid;
                vs_tainfo2_t* out = nullptr;
                frvtools::check_call(three->tainfo2_get(&id, &out));
                if (out) {
                  set(2, field(out->gtaattr.komrnr.tlnrnr));
                  // The feature list is a block of its own and has to be freed before the record
                  // that points to it.
                  com::CoTaskMemFree(out->ftaattr.infolist.vs_talminfo2list_t_val);
                }
                com::CoTaskMemFree(out);
              }
            });
          } catch (const com::ComError& e) {
            FrvReportError(0, e);
          }
        }
      }
    } else if (b == FeatureBranch::Version3) {
      if (lm == 6 || lm == 7) set(2, dest), set(3, call_type), set(4, transfer);
      if (lm == 16) set(3, call_type), set(2, tenant);
      if (lm == 37 || lm == 126) set(2, tenant);
      if (destination_feature(lm)) set(2, dest);
    } else {
      if (lm == 1 || lm == 16) set(3, call_type);
      if (lm == 6 || lm == 7) set(2, dest), set(3, call_type), set(4, transfer);
      if (in(lm, {24, 25, 26, 35, 61})) set(2, dest);
    }
    list.insert_item(list.count(), row);
  }
  UpdateAddButton();
}

// Turns the rows back into records in their present order and makes them the new features_. Each
// record starts zeroed and gets just the fields its feature uses in the current branch, so values
// that do not belong to it are not carried over. References come from feature_table_, except for
// 37, 119 and 133, which are worked out from the columns.
std::vector<vs_talminfo2_t> CTaPropPage::StoreFeatureList() {
  std::vector<vs_talminfo2_t> out;
  ui::Control* control = find(IDC_FEATURES);
  if (!control || !control->list) return features_;  // the page was never shown
  ui::ListControl& list = *control->list;
  const FeatureBranch b = Branch();
  for (int row = 0; row < list.count(); ++row) {
    const auto col = [&](int c) { return list.item_text(row, c); };
    // A row key missing from the table creates a zeroed record here, which yields a zero
    // reference.
    const vs_talminfo2_t& e = feature_table_[row_key(list, row)];
    vs_talminfo2_t f{};
    const int lm = static_cast<int>(talm_of(col(0)));
    // Text that names no feature leaves the row out of the result.
    if (lm == 0) continue;
    f.lm = static_cast<vs_talm_t>(lm);
    put(f.talabel.talabel, col(1));
    const auto call_type = [&] { return FrvGetVerbindungsartFromString(col(3).c_str()); };
    const auto transfer = [&] { return FrvGetUmlartFromString(col(4).c_str()); };
    bool store = true;
    if (b == FeatureBranch::Single5) {
      if (lm == 3) f.reftaid = e.reftaid, f.verzoeg = VS_RUFBEIPROZ_SOFORT;
      if (lm == 4 || lm == 110) put(f.zielrnr.zielrnr, col(2)), f.reftaid = e.reftaid;
      if (in(lm, {5, 129, 132})) f.reftaid = e.reftaid;
      if (lm == 6 || lm == 7) put(f.zielrnr.zielrnr, col(2)), f.verbart = call_type(), f.umlart = transfer();
      if (lm == 7) f.reftaid = e.reftaid;
      if (lm == 16) f.verbart = call_type(), f.firmanr = static_cast<unsigned>(leading_number(col(2)));
      if (lm == 17) f.verbart = call_type(), f.reftaid = e.reftaid;
      if (destination_feature(lm)) put(f.zielrnr.zielrnr, col(2));
      if (lm == 37) {
        f.firmanr = static_cast<unsigned>(leading_number(col(2)));
        // An empty text stands for no variant and is stored as 0xFFFFFFFF, the value
        // FillReferenceList gives its empty entry. "7 / Fa. 2: Name" is stored as 7.
        const uint32_t variant = col(5).empty() ? 0xFFFFFFFFu : static_cast<uint32_t>(leading_number(col(5)));
        f.reftaid = frvtools::id_of(variant);
      }
      if (lm == 114 || lm == 121) put(f.zielrnr.zielrnr, col(2)), f.verbart = call_type(), f.reftaid = e.reftaid;
      if (lm == 119) {
        put(f.zielrnr.zielrnr, col(2));
        f.verbart = call_type();
        f.umlart = transfer();
        put(f.reftaid.id, col(5).substr(0, 4));
      }
      if (lm == 126) f.firmanr = static_cast<unsigned>(leading_number(col(2)));
      if (lm == 133) {
        // Reverses the exchange made in FillFeatureList: column 5 goes to the destination field,
        // and the number in column 2 is turned into an id.
        put(f.zielrnr.zielrnr, col(5));
        try {
          frvtools::as_com_error([&] {
            frvtools::TelvoSession session;
            if (auto eight = interface_of<telvo::ITelvo8>(session)) {
              vs_rnridinfo_get_arg_t arg{};
              // No more than the first four characters of the number are looked up.
              put(arg.rnr.tlnrnr, col(2).substr(0, 4));
              arg.zbg = static_cast<vs_ziffbewertgrp_t>(VS_RNR_ZIFF_BEW_GRP_INTERN1);
              vs_rnridinfo_t* id = nullptr;
              frvtools::check_call(eight->rnridinfo_get(&arg, &id));
              if (id) f.reftaid = id->id;
              com::CoTaskMemFree(id);
            }
          });
        } catch (const com::ComError& err) {
          FrvReportError(0, err);
          // When the look-up fails, the record would have no valid reference, so it is left out of
          // the stored list after the error is reported.
          store = false;
        }
      }
    } else if (b == FeatureBranch::Version3) {
      if (lm == 6) put(f.zielrnr.zielrnr, col(2)), f.verbart = call_type(), f.umlart = transfer();
      if (lm == 16) f.verbart = call_type(), f.firmanr = static_cast<unsigned>(leading_number(col(2)));
      if (lm == 37 || lm == 126) f.firmanr = static_cast<unsigned>(leading_number(col(2)));
      if (destination_feature(lm)) put(f.zielrnr.zielrnr, col(2));
    } else {
      if (lm == 1 || lm == 16) f.verbart = call_type();
      if (lm == 6) put(f.zielrnr.zielrnr, col(2)), f.verbart = call_type(), f.umlart = transfer();
      if (in(lm, {24, 25, 26, 35, 61})) put(f.zielrnr.zielrnr, col(2));
    }
    if (store) out.push_back(f);
  }
  features_ = out;
  return out;
}

// ---- details

void CTaPropPage::UpdateFeatureDetails() {
  ui::Control* control = find(IDC_FEATURES);
  if (!control || !control->list) return;
  for (int id : {IDC_FEATURE_LABEL_CAPTION, IDC_FEATURE_LABEL, IDC_DESTINATION_CAPTION, IDC_DESTINATION,
                 IDC_CALL_TYPE_CAPTION, IDC_CALL_TYPE, IDC_TRANSFER_CAPTION, IDC_TRANSFER, IDC_REFERENCE_CAPTION,
                 IDC_REFERENCE})
    show(id, false);
  ui::ListControl& list = *control->list;
  int selected = 0;
  for (int row = 0; row < list.count(); ++row)
    if (list.item_state(row) & ui::LVIS_SELECTED) ++selected;
  const bool function = FrvGetTatypFromString(type_text_.c_str()) == VS_TATYP_FKT;
  enable(IDC_UP, function && selected == 1);
  enable(IDC_DOWN, function && selected == 1);
  enable(IDC_DELETE_FEATURE, function && selected >= 1);
  if (selected != 1 || !function) return;
  const int lm = static_cast<int>(talm_of(list.item_text(SelectedRow(), 0)));
  const FeatureBranch b = Branch();
  const Details d = details_of(b, lm);
  // An empty text keeps the caption the control already has; the shared pairs pass one because
  // their meaning changes with the feature.
  const auto pair = [&](int caption, int control_id, const std::string& text) {
    show(caption, true);
    show(control_id, true);
    enable(caption, true);
    enable(control_id, true);
    if (!text.empty()) set_text(caption, text);
  };
  if (d.pairs & kDestination) pair(IDC_DESTINATION_CAPTION, IDC_DESTINATION, text_of(206));
  if (d.pairs & kTenant) pair(IDC_DESTINATION_CAPTION, IDC_DESTINATION, text_of(261));
  if (d.pairs & kCallType) pair(IDC_CALL_TYPE_CAPTION, IDC_CALL_TYPE, {});
  if (d.pairs & kTransfer) pair(IDC_TRANSFER_CAPTION, IDC_TRANSFER, {});
  if (d.pairs & kReference)
    pair(IDC_REFERENCE_CAPTION, IDC_REFERENCE,
         FrvEnumText(FrvGetStringFromFkttaref, static_cast<vs_fkttaref_t>(d.reference)) + ":");
  if (d.pairs & kSubscriber) pair(IDC_REFERENCE_CAPTION, IDC_REFERENCE, text_of(267));
  if (d.pairs & kMessage) {
    pair(IDC_REFERENCE_CAPTION, IDC_REFERENCE, text_of(313));
    // The limit is set after FillReferenceList has reset it, which is why RowSelected calls that
    // function first.
    limit_text(IDC_REFERENCE, 24);
  }
  if (label_shown(b, lm)) pair(IDC_FEATURE_LABEL_CAPTION, IDC_FEATURE_LABEL, {});
}

// Loads the detail fields from a row. The order matters: the destination must be set before
// FillReferenceList, which filters the call variants by the tenant number in that field, and the
// reference can be chosen only once its list is filled.
void CTaPropPage::RowSelected(int row) {
  ui::ListControl& list = *ctl(IDC_FEATURES).list;
  // While this is set, on_notify does not start another RowSelected for selection changes.
  populating_ = true;
  const vs_talm_t lm = talm_of(list.item_text(row, 0));
  ui::Control& transfer = ctl(IDC_TRANSFER);
  transfer.reset_content();
  // Entry positions equal the enumeration values 0 to 3, with 0 as the blank entry.
  for (int v = 0; v <= 3; ++v)
    transfer.add_string(v ? FrvEnumText(FrvGetStringFromUmlart, static_cast<vs_umlart_t>(v)) : std::string());
  if (lm == 119 && version_ >= 7) transfer.add_string(FrvEnumText(FrvGetStringFromUmlart, VS_UMLART_SOFORT_FEST));
  set_text(IDC_FEATURE_LABEL, list.item_text(row, 1));
  set_text(IDC_DESTINATION, list.item_text(row, 2));
  // Chooses the entry with exactly this text, or the first one when there is no match.
  const auto select = [&](int id, const std::string& text) {
    int at = -1;
    const auto& items = ctl(id).items;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].text == text) {
        at = static_cast<int>(i);
        break;
      }
    set_cur_sel(id, at < 0 ? 0 : at);
  };
  select(IDC_CALL_TYPE, list.item_text(row, 3));
  select(IDC_TRANSFER, list.item_text(row, 4));
  FillReferenceList(lm);
  const std::string reference = list.column_count() > 5 ? list.item_text(row, 5) : std::string();
  // Features without a list of choices, such as 119 and 133, take their reference as free text.
  if (ctl(IDC_REFERENCE).items.empty())
    set_text(IDC_REFERENCE, reference);
  else
    select(IDC_REFERENCE, reference);
  UpdateFeatureDetails();
  populating_ = false;
}

// Writes an edited detail into the first selected row. Nothing happens without a selection or when
// the branch lacks the column, as with column 5 outside Single5.
void CTaPropPage::WriteDetail(int column, const std::string& text) {
  const int row = SelectedRow();
  ui::ListControl& list = *ctl(IDC_FEATURES).list;
  if (row < 0 || column >= list.column_count()) return;
  list.set_item_text(row, column, text);
}

// Fills the reference box for a feature: keys or groups from the service, call variants from the
// candidate cache, or nothing where the text is free. An error is reported and leaves the box with
// what was added so far.
void CTaPropPage::FillReferenceList(vs_talm_t feature) {
  ui::Control& box = ctl(IDC_REFERENCE);
  box.reset_content();
  // Replaces the limit that an earlier feature may have set.
  limit_text(IDC_REFERENCE, 0);
  const int lm = static_cast<int>(feature);
  try {
    if (in(lm, {3, 4, 5, 7, 17, 110, 114, 121, 129, 132})) {
      // The records are copied out so that the blocks are freed and the session has ended before
      // FormatReference opens a session of its own for each of them.
      std::vector<vs_fkttarefinfo_t> records;
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        auto five = interface_of<telvo::ITelvo5>(session);
        if (!five) return;
        vs_fkttarefinfolist_get_valid_arg_t arg{feature, egid_};
        vs_fkttarefinfolist_t* out = nullptr;
        frvtools::check_call(five->fkttarefinfolist_get_valid(&arg, &out));
        if (out) {
          records.assign(out->vs_fkttarefinfolist_t_val, out->vs_fkttarefinfolist_t_val + out->vs_fkttarefinfolist_t_len);
          com::CoTaskMemFree(out->vs_fkttarefinfolist_t_val);
        }
        com::CoTaskMemFree(out);
      });
      // The blank entry with value 0 lets the user choose no reference.
      box.add_string("", 0);
      for (const vs_fkttarefinfo_t& r : records) box.add_string(FormatReference(feature, r.refid), frvtools::id_value(r.refid));
    } else if (lm == 37) {
      // With tenant 0 or an empty field all variants are listed; otherwise just those of that
      // tenant.
      const unsigned tenant = static_cast<unsigned>(leading_number(text(IDC_DESTINATION)));
      box.add_string("", 0xFFFFFFFFu);
      if (sheet_ && sheet_->candidates)
        for (const CallVariantEntry& e : sheet_->candidates->CallVariants(egid_))
          if (tenant == 0 || e.fanr == tenant) box.add_string(e.text, e.variant);
    } else if (lm == 119) {
      limit_text(IDC_REFERENCE, 4);
    }
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

// Builds the display text of a reference, made of its kind, a space and its number. RowSelected
// finds the current entry by comparing this text with the one in column 5, so the box and the list
// must both use this function. Each call asks the service, and a failure is reported and answered
// with the id in digits.
std::string CTaPropPage::FormatReference(vs_talm_t feature, const vs_id_t& refid) {
  const int lm = static_cast<int>(feature);
  std::string kind, number;
  try {
    const bool found = frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      // These features refer to another key, shown by its type and its incoming number.
      if (in(lm, {3, 4, 5, 7, 17, 110})) {
        auto three = interface_of<telvo::ITelvo3>(session);
        if (!three) return false;
        vs_id_t id = refid;
        vs_tainfo2_t* out = nullptr;
        frvtools::check_call(three->tainfo2_get(&id, &out));
        if (!out) return false;
        kind = FrvEnumText(FrvGetStringFromTatyp, out->typ);
        number = field(out->gtaattr.komrnr.tlnrnr);
        com::CoTaskMemFree(out->ftaattr.infolist.vs_talminfo2list_t_val);
        com::CoTaskMemFree(out);
        return true;
      }
      if (in(lm, {114, 121, 129, 132})) {
        auto five = interface_of<telvo::ITelvo5>(session);
        if (!five) return false;
        vs_sasinfo2_t* group = nullptr;
        frvtools::check_call(five->sasinfo2_get(refid, &group));
        if (!group) return false;
        // The number is copied because the group record is freed before the further calls, which
        // may fail.
        const vs_tlnrnr_t sasrnr = group->sasrnr;
        com::CoTaskMemFree(group);
        if (lm != 132) {
          kind = FrvEnumText(FrvGetStringFromFkttaref, VS_FKTTAREF_SAS);
          number = field(sasrnr.tlnrnr);
          return true;
        }
        // The ACD group whose number is the hunt group's.
        kind = FrvEnumText(FrvGetStringFromFkttaref, VS_FKTTAREF_ACD_GRP);
        auto eight = interface_of<telvo::ITelvo8>(session);
        // Without this interface the text is the kind with an empty number.
        if (!eight) return true;
        vs_acdgrpsearchfilter_t filter{};
        vs_cookie_t* begun = nullptr;
        frvtools::check_call(eight->acdgrpsearch_begin(&filter, &begun));
        // Each answer brings a cookie with a block of its own. The blocks are collected and freed
        // after the search has ended, since the current cookie is still passed to the next call
        // and to the end call.
        std::vector<char*> blocks;
        vs_cookie_t current = begun ? *begun : vs_cookie_t{};
        if (begun) blocks.push_back(begun->cookie.cookie_val);
        com::CoTaskMemFree(begun);
        com::HRESULT hr = com::S_OK;
        // Stops at the first matching group, at an empty batch or at an error. Batches hold up to
        // 20 groups.
        for (bool more = true; more && number.empty();) {
          vs_acdgrpsearch_next2_arg_t arg{current, 20};
          vs_acdgrpsearchinfo2listinfo_t* batch = nullptr;
          hr = eight->acdgrpsearch_next2(&arg, &batch);
          if (com::FAILED(hr) || !batch) break;
          current = batch->cookie;
          blocks.push_back(batch->cookie.cookie.cookie_val);
          const vs_acdgrpinfo2list_t& l = batch->acdgrpinfo2list;
          more = l.vs_acdgrpinfo2list_t_len != 0;
          // Four characters are compared, without relying on a terminating zero in either field.
          for (u_int i = 0; i < l.vs_acdgrpinfo2list_t_len; ++i)
            if (std::strncmp(l.vs_acdgrpinfo2list_t_val[i].grprnr.tlnrnr, sasrnr.tlnrnr, 4) == 0)
              number = field(l.vs_acdgrpinfo2list_t_val[i].grprnr.tlnrnr);
          com::CoTaskMemFree(l.vs_acdgrpinfo2list_t_val);
          com::CoTaskMemFree(batch);
        }
        vs_bool_t* ended = nullptr;
        const com::HRESULT end = eight->acdgrpsearch_end(current, &ended);
        com::CoTaskMemFree(ended);
        for (char* b : blocks) com::CoTaskMemFree(b);
        // Errors are raised only here, so that the search has been ended and the blocks freed in
        // either case. An error of the search itself goes before one from ending it.
        frvtools::check_call(com::FAILED(hr) ? hr : end);
        return true;
      }
      return false;
    });
    // Nothing was found: an id whose first byte is zero gives an empty text, any other its value
    // in digits.
    if (!found) return std::string(refid.id, 4).find('\0') == 0 ? std::string() : std::to_string(frvtools::id_value(refid));
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return std::to_string(frvtools::id_value(refid));
  }
  return kind + " " + number;
}

intptr_t CTaPropPage::on_notify(int id, const ui::NotifyBase& block) {
  if (id == IDC_TREE) {
    if (block.code == ui::TVN_SELCHANGEDA) UpdateAddButton();
    if (block.code == ui::NM_DBLCLK && static_cast<unsigned>(ctl(IDC_FEATURES).list->count()) < max_features_)
      AddFeature();
    return 0;
  }
  if (id == IDC_FEATURES) {
    if (block.code == ui::LVN_ITEMCHANGED) {
      const auto& n = static_cast<const ui::NotifyListView&>(block);
      // Reacts just to a row becoming selected, not to focus changes or to a row losing its
      // selection.
      if ((n.new_state & ui::LVIS_SELECTED) && !(n.old_state & ui::LVIS_SELECTED) && n.item >= 0 && !populating_)
        RowSelected(n.item);
    } else if (block.code == ui::NM_CLICK) {
      // A click can also clear or extend the selection without a newly selected row to load, so
      // the visible fields and buttons are brought up to date here.
      UpdateFeatureDetails();
    }
    return 0;
  }
  return 0;
}

// ---- call variants of the candidate cache

const std::vector<CallVariantEntry>& CandidateCache::CallVariants(const vs_id_t& egid) {
  if (!call_variants_.empty()) return call_variants_;
  unsigned version = 0;
  try {
    version = frvtools::telvo_version();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return call_variants_;
  }
  if (version < 5) return call_variants_;
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      auto five = session.as<telvo::ITelvo5>();
      if (!five) return;
      vs_fkttarefinfolist_get_valid_arg_t arg{static_cast<vs_talm_t>(37), egid};
      vs_fkttarefinfolist_t* out = nullptr;
      frvtools::check_call(five->fkttarefinfolist_get_valid(&arg, &out));
      // The records are copied and the service's blocks freed first, because the calls in the loop
      // can throw and would leave them allocated.
      std::vector<vs_fkttarefinfo_t> records;
      if (out) {
        records.assign(out->vs_fkttarefinfolist_t_val, out->vs_fkttarefinfolist_t_val + out->vs_fkttarefinfolist_t_len);
        com::CoTaskMemFree(out->vs_fkttarefinfolist_t_val);
      }
      com::CoTaskMemFree(out);
      for (const vs_fkttarefinfo_t& r : records) {
        vs_id_t faid = r.faid;
        vs_variantennamelist_t* names = nullptr;
        frvtools::check_call(session.telvo()->variantennamelist_get(&faid, &names));
        vs_firmainfo_t* tenant = nullptr;
        // The result is kept and checked only after the blocks of this round have been freed.
        const com::HRESULT hr = session.telvo()->firmainfo_get(faid, &tenant);
        CallVariantEntry e;
        e.variant = frvtools::id_value(r.refid);
        e.faid = faid;
        e.fanr = tenant ? tenant->fanr : 0;
        std::string name;
        // The variant number is the index into the tenant's name list; a number beyond its end
        // leaves the name empty.
        if (names && e.variant < names->vs_variantennamelist_t_len)
          name = field(names->vs_variantennamelist_t_val[e.variant].variantenname);
        if (names) com::CoTaskMemFree(names->vs_variantennamelist_t_val);
        com::CoTaskMemFree(names);
        com::CoTaskMemFree(tenant);
        frvtools::check_call(hr);
        // Variant 3 of tenant 1 named Day becomes "3 / Fa. 1: Day". The variant number must stay
        // in front, because StoreFeatureList reads it back with leading_number.
        e.text = std::to_string(e.variant) + " / Fa. " + std::to_string(e.fanr) + (name.empty() ? "" : ": " + name);
        call_variants_.push_back(e);
      }
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  return call_variants_;
}

}  // namespace frvsubscriber
