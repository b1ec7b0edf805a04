#include "frvteamdlg/team_data.h"

#include <algorithm>
#include <cstring>

#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "ui/host.h"

namespace frvteamdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

template <size_t N>
std::string bounded(const char (&field)[N], size_t limit = N) {
  return std::string(field, strnlen(field, std::min(N, limit)));
}
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

std::string teams_text(unsigned kind) {
  char buf[256] = {};
  FrvGetStringForTeams(buf, sizeof buf, kind);
  return buf;
}

bool offline() {
  try {
    return FrvIsOffline();
  } catch (const com::ComError&) {
    return true;  // no current system: nothing to bar
  }
}

}  // namespace

CTmDlgData::CTmDlgData(TeamKind kind) : kind_(std::move(kind)) {}
CTmDlgData::~CTmDlgData() = default;

MemberBinding* CTmDlgData::member(uint32_t egid) {
  auto it = records_.find(egid);
  return it == records_.end() ? nullptr : it->second.get();
}

bool CTmDlgData::Load(const vs_egsearchfilter_t& members) { return Load(members, vs_teamrnrsearchfilter_t{1, members.teamid}); }

bool CTmDlgData::Load(const vs_egsearchfilter_t& members, const vs_teamrnrsearchfilter_t& numbers) {
  team_id_ = frvtools::id_value(members.teamid);
  member_filter_ = members;
  number_filter_ = numbers;
  const uint64_t steps = kind_.top || kind_.boss ? 3 : 4;
  std::unique_ptr<ui::Progress> progress = ui::host().progress(kind_.title, 0);
  if (progress) {
    progress->set_line(1, kind_.reading);
    progress->set_progress(0, steps);
  }
  const auto step = [this](uint64_t k) {
    switch (k) {
      case 0: return ReadMemberList();
      case 1: return ReadTeamRecord();
      case 2: return ReadMemberRecords();
      default: return ReadNumbers();
    }
  };
  for (uint64_t k = 0; k < steps; ++k) {
    if (!step(k)) return false;
    if (k + 1 == steps) break;
    if (progress && !kind_.boss && progress->cancelled()) {
      if (!kind_.top) progress->set_line(1, kind_.cancelled);
      return false;
    }
    if (progress) progress->set_progress(k + 1, steps);
  }
  if (progress) progress->set_progress(steps, steps);
  return true;
}

bool CTmDlgData::ReadMemberList() {
  if (!list_) list_ = std::make_unique<MemberListBinding>();
  if (team_id_ == 0) return true;
  if (!list_->Init(member_filter_, true)) {
    list_.reset();
    return false;
  }
  members_.clear();
  for (const vs_eginfo_t& e : *list_->Get(true)) members_.push_back(frvtools::id_value(e.egid));
  members_known = true;
  return true;
}

bool CTmDlgData::ReadTeamRecord() {
  if (!team_) team_ = std::make_unique<TeamBinding>();
  vs_teaminfoX_t key{};
  key.teaminfo.teamid = frvtools::id_of(team_id_);
  key.teaminfo.teamtyp = kind_.team;
  if (!team_->Init(key, true)) {
    team_.reset();
    return false;
  }
  return true;
}

bool CTmDlgData::ReadMemberRecords() {
  if (!list_ && !ReadMemberList()) return false;
  for (uint32_t egid : members_) {
    auto binding = std::make_unique<MemberBinding>();
    if (team_id_ == 0) continue;
    if (binding->Init({frvtools::id_of(egid), frvtools::id_of(team_id_)}, true))
      records_[egid] = std::move(binding);
    else if (kind_.top)
      return false;  // a top team is not shown with a member it cannot read
  }
  return true;
}

bool CTmDlgData::ReadNumbers() {
  if (kind_.top || kind_.boss) return true;
  if (!numbers_) numbers_ = std::make_unique<NumberBinding>();
  if (team_id_ == 0) return true;
  if (!numbers_->Init(number_filter_, true)) {
    numbers_.reset();
    return false;
  }
  return true;
}

uint32_t CTmDlgData::Total() const {
  const auto n = static_cast<uint32_t>(changed_.size());
  if (kind_.top) return (offline() ? 2 : 4) * n;
  if (kind_.boss) return 3 * n;
  return (numbers_ ? static_cast<uint32_t>(numbers_->Get(true)->size()) : 0) + 2 * n;
}

bool CTmDlgData::Apply() {
  if (!pages_valid) return false;
  if (!team_ || !team_->Apply()) return false;
  team_id_ = frvtools::id_value(team_->Get(true)->teaminfo.teamid);
  member_filter_.teamid = frvtools::id_of(team_id_);
  number_filter_.teamid = frvtools::id_of(team_id_);
  std::unique_ptr<ui::Progress> progress = ui::host().progress(kind_.title, 0);
  if (progress) {
    progress->set_line(1, kind_.updating);
    progress->set_progress(0, Total());
  }
  if (!ApplyRemovals(progress.get())) return false;
  if (progress && progress->cancelled()) return false;
  if (kind_.boss) {
    // Managers first, then their secretaries.
    if (!ApplyPlacements(VS_TEAMTLNTYP_CHEF, progress.get())) return false;
    if (progress && progress->cancelled()) return false;
    if (!ApplyPlacements(VS_TEAMTLNTYP_SEK, progress.get())) return false;
  } else if (!ApplyPlacements(kind_.member, progress.get())) {
    return false;
  }
  if (!kind_.top && !kind_.boss) {
    if (progress && progress->cancelled()) return false;
    if (!ApplyNumbers(progress.get())) return false;
  }
  progress.reset();
  changed_.clear();
  return ReadMemberList();
}

// Applies one member's binding; a removed member leaves the data once its removal went through.
bool CTmDlgData::WriteMember(uint32_t egid) {
  MemberBinding* b = member(egid);
  if (!b) return false;
  const bool removed = b->Get(true)->teamtlntyp == VS_TEAMTLNTYP_NONE;
  if (!b->Apply()) return false;
  if (removed) {
    records_.erase(egid);
    changed_.erase(std::remove(changed_.begin(), changed_.end(), egid), changed_.end());
  }
  return true;
}

bool CTmDlgData::ApplyRemovals(ui::Progress* progress) {
  const uint32_t total = Total();
  uint64_t k = 0;
  std::vector<uint32_t> writes, last;
  for (uint32_t egid : changed_) {
    if (progress) progress->set_progress(k, total);
    ++k;
    MemberBinding* b = member(egid);
    if (!b) continue;
    const vs_teamtlninfo_t& edited = *b->Get(true);
    const vs_teamtlninfo_t& read = *b->Get(false);
    const vs_teamtlninfo_t zero{};
    if (edited.teamtlntyp != VS_TEAMTLNTYP_NONE &&
        (!Ferovan::differs(read, edited) || std::memcmp(&read, &zero, sizeof zero) == 0))
      continue;  // unchanged and new members are placed later
    (!kind_.top && !kind_.boss && edited.pos[0] == 1 ? last : writes).push_back(egid);
  }
  // Every write is tried in order until one fails; the members at position 1 come last, also
  // after a failure, and any failed write fails the whole step.
  bool ok = true;
  for (uint32_t egid : writes)
    if (!(ok = WriteMember(egid))) break;
  for (uint32_t egid : last)
    if (!WriteMember(egid)) return false;
  return ok;
}

bool CTmDlgData::ApplyPlacements(vs_teamtlntyp_t type, ui::Progress* progress) {
  const bool online = !offline();
  bool ok = true;
  std::vector<vs_eginfo_t> restore;
  if (online) {
    ok = frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](telvo::ITelvo* t) {
      for (uint32_t egid : changed_) {
        MemberBinding* b = member(egid);
        if (!b) continue;
        vs_eginfo_t terminal = b->Get(true)->eginfo;
        if (terminal.status.btzus == VS_BTZUS_GESPERRT) continue;
        if (progress) progress->set_line(2, teams_text(0));
        terminal.status.btzus = VS_BTZUS_GESPERRT;
        vs_eginfo_t* answer = nullptr;
        const com::HRESULT hr = t->eginfo_set(&terminal, &answer);
        com::CoTaskMemFree(answer);
        frvtools::check_call(hr);
        restore.push_back(terminal);
      }
    });
  }
  // The writes: each member's binding writes its own session; the first failure stops them.
  const auto n = static_cast<uint32_t>(changed_.size());
  uint64_t p = kind_.boss && type == VS_TEAMTLNTYP_SEK ? 2 * n : n;
  uint32_t k = 1;
  bool written = true;
  for (uint32_t egid : changed_) {
    if (progress) {
      progress->set_progress(p, Total());
      ++p;
      if (progress->cancelled()) progress = nullptr;
    }
    MemberBinding* b = member(egid);
    if (!b) continue;
    vs_teamtlninfo_t record = *b->Get(true);
    if (record.teamtlntyp != type) continue;
    if (frvtools::id_value(record.teamid) == 0) {
      record.teamid = frvtools::id_of(team_id_);
      b->Set(record);
    }
    if (progress) {
      char line[128] = {};
      std::snprintf(line, sizeof line, teams_text(2).c_str(), k, n);
      progress->set_line(2, line);
    }
    ++k;
    if (!(written = b->Apply())) break;
  }
  if (!restore.empty()) {
    const bool unblocked = frvtools::reported_session<telvo::ITelvo>(trace_channel(), 0, [&](telvo::ITelvo* t) {
      for (vs_eginfo_t terminal : restore) {
        if (progress) progress->set_line(2, teams_text(1));
        terminal.status.btzus = VS_BTZUS_NICHT_GESPERRT;
        vs_eginfo_t* answer = nullptr;
        const com::HRESULT hr = t->eginfo_set(&terminal, &answer);
        com::CoTaskMemFree(answer);
        frvtools::check_call(hr);
      }
    });
    ok = ok && unblocked;
  }
  // A failed barring or unbarring fails the step as a failed member write does.
  return ok && written;
}

bool CTmDlgData::ApplyNumbers(ui::Progress* progress) {
  if (!numbers_ && !ReadNumbers()) return false;
  if (!numbers_) return true;
  std::vector<vs_teamrnrinfo_t> edited = *numbers_->Get(true);
  for (auto& e : edited)
    if (frvtools::id_value(e.teamid) == 0) e.teamid = frvtools::id_of(team_id_);
  numbers_->Set(edited);
  const bool ok = numbers_->Apply();
  if (progress) progress->set_progress(Total(), Total());
  return ok;
}

void CTmDlgData::RowFromTerminal(TeamTlnRow& row, const vs_eginfo_t& terminal) {
  row.terminal = terminal;
  row.number = bounded(terminal.rnr.tlnrnr, 4);
  row.name = bounded(terminal.username.tlnname);
  char buf[64] = {};
  FrvGetStringFromEgtyphw(buf, sizeof buf, terminal.egtyphw);
  row.hardware = buf;
  row.pos[0] = row.pos[1] = row.pos[2] = 0;
  row.type.clear();
}

void CTmDlgData::FillRow(uint32_t egid, TeamTlnRow& row) {
  MemberBinding* b = member(egid);
  if (!b) return;
  const vs_teamtlninfo_t& r = *b->Get(true);
  if (!row.valid) {
    RowFromTerminal(row, r.eginfo);
    row.valid = true;
  }
  char buf[64] = {};
  FrvGetStringFromTeamtlnTyp(buf, sizeof buf, r.teamtlntyp);
  row.type = buf;
  std::copy(std::begin(r.pos), std::end(r.pos), row.pos);
}

void CTmDlgData::SetMemberRecord(uint32_t egid, const TeamTlnRow& row) {
  vs_teamtlninfo_t r{};
  r.teamid = team_ ? team_->Get(true)->teaminfo.teamid : frvtools::id_of(team_id_);
  r.teamtlntyp = row.type.empty() ? VS_TEAMTLNTYP_NONE : FrvGetTeamTlntypFromString(row.type.c_str());
  r.eginfo = row.terminal;
  std::copy(std::begin(row.pos), std::end(row.pos), r.pos);
  r.anz_teamrnr = kind_.top || kind_.boss ? 0 : row.numbers;
  const bool loaded = std::find(members_.begin(), members_.end(), egid) != members_.end();
  if (!loaded) {
    records_[egid] = std::make_unique<MemberBinding>();
    MarkMemberChanged(egid);
  } else {
    if (!member(egid)) records_[egid] = std::make_unique<MemberBinding>();
    if (r.teamtlntyp == VS_TEAMTLNTYP_NONE)
      MarkMemberRemoved(egid);
    else
      MarkMemberChanged(egid);
  }
  records_[egid]->Set(r);
}

bool CTmDlgData::MarkMemberChanged(uint32_t egid) {
  if (std::find(changed_.begin(), changed_.end(), egid) == changed_.end()) changed_.push_back(egid);
  return true;
}

bool CTmDlgData::MarkMemberRemoved(uint32_t egid) {
  if (std::find(members_.begin(), members_.end(), egid) == members_.end()) return false;
  return MarkMemberChanged(egid);
}

void CTmDlgData::GetMemberRecords(std::vector<vs_teamtlninfo_t>& out) {
  scratch_.clear();
  for (const auto& [egid, b] : records_) scratch_.push_back(*b->Get(true));
  out = scratch_;
}

void CTmDlgData::GetNumberRows(std::vector<TeamRnrRow>& out) {
  if (!numbers_) ReadNumbers();
  out.clear();
  if (!numbers_) return;
  for (const vs_teamrnrinfo_t& e : *numbers_->Get(true))
    out.push_back({bounded(e.teamrnr.tlnrnr, 4), bounded(e.teamrnrname.tlnname), 1});
}

void CTmDlgData::SetNumberRows(const std::vector<TeamRnrRow>& rows) {
  std::vector<vs_teamrnrinfo_t> v;
  for (const TeamRnrRow& row : rows) {
    vs_teamrnrinfo_t e{};
    e.teamid = frvtools::id_of(team_id_);
    put(e.teamrnr.tlnrnr, row.number.substr(0, 4));
    put(e.teamrnrname.tlnname, row.name.substr(0, 16));
    v.push_back(e);
  }
  if (!numbers_) ReadNumbers();
  if (numbers_) numbers_->Set(v);
}

void CTmDlgData::SetMemberNumberCount(uint32_t count) {
  for (auto& [egid, b] : records_) {
    vs_teamtlninfo_t r = *b->Get(true);
    if (r.anz_teamrnr == count) continue;
    r.anz_teamrnr = count;
    b->Set(r);
  }
}

}  // namespace frvteamdlg
