// The rule every junction's item calls follow (ferovan/junction.h) as one table, run over each
// junction by its module's tests: null out pointers, a null item list, counts 0 and 2, an item of
// another folder (first or not), a column outside the junction's, and the order by depth.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "ferovan/pidl.h"
#include "platform/com/runtime.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/data_object.h"
#include "platform/shell/folder.h"
#include "platform/shell/strret.h"

namespace junction_rules {

// Two listed items of the junction and the number of its columns.
struct Junction {
  // Borrowed from the calling test: no reference is added or released here, so the folder must
  // outlive the call.
  platform::shell::IShellFolder* folder;
  // Each must be a single item relative to the folder, not a longer path, since the depth cases
  // append one item to the first and then expect exactly two. They stay the caller's to free.
  platform::shell::LPCITEMIDLIST first, second;
  // Must be at least 1: the last case asks for column `columns - 1`, and the number itself serves
  // as the first column outside.
  size_t columns;
};

// Builds one table of calls with their expected answers, runs it, then checks that the junction
// still takes its own items. A junction that breaks a rule fails under the name of its case, and
// the other cases still run.
inline void ExpectJunctionRules(const Junction& j) {
  namespace com = platform::com;
  namespace shell = platform::shell;
  using shell::LPCITEMIDLIST;
  Ferovan::CPidl foreign;
  // A well-formed list whose content is not an item of the junction, so a refusal comes from
  // recognising the item and not from a broken list.
  ASSERT_TRUE(foreign.Create("Elsewhere", 9));
  // A made list is not the object's own: it is freed when the rules are through.
  struct Freed {
    Ferovan::CPidl& pidl;
    ~Freed() { Ferovan::ShellFree(pidl.Detach()); }
  } freed{foreign};
  Ferovan::CPidl deep(j.first);  // the first item with one more item below it
  deep.Append(foreign.list());
  // Stops here if the first item was no single item, for the order by depth would then prove
  // nothing.
  ASSERT_EQ(shell::item_count(deep.list()), 2u);

  // The bad entry stands once behind and once before a good one, so a junction that looks at just
  // the first or just the last item is caught.
  LPCITEMIDLIST both[] = {j.first, j.second};
  LPCITEMIDLIST with_foreign[] = {j.first, foreign.list()};
  LPCITEMIDLIST with_null[] = {j.first, nullptr};
  LPCITEMIDLIST foreign_first[] = {foreign.list(), j.first};
  LPCITEMIDLIST null_first[] = {nullptr, j.first};
  shell::IShellFolder* f = j.folder;
  com::ULONG attributes = 0;
  void* object = nullptr;
  auto ui = [&](com::ULONG count, LPCITEMIDLIST* items, const com::IID& iid) {
    // A value that is not null, so that finding null afterwards proves the call wrote the out
    // pointer even as it failed.
    object = reinterpret_cast<void*>(1);  // cleared by every answer
    return f->GetUIObjectOf(0, count, items, iid, nullptr, &object);
  };
  shell::STRRET name;
  auto display = [&](LPCITEMIDLIST item) {
    // Old type and text are put in before each call: a junction that fails without clearing the
    // name leaves "stale" to be found.
    name.uType = shell::STRRET_CSTR;
    std::snprintf(name.cStr, sizeof name.cStr, "stale");
    return f->GetDisplayNameOf(item, shell::SHGDN_INFOLDER, &name);
  };
  // Columns count from 0, so with 3 columns 0 to 2 are valid and 3 is the first outside. The last
  // case takes 2 and sets bit 16, giving 0x10002, which must still compare by column 2.
  const shell::LPARAM outside = static_cast<shell::LPARAM>(j.columns);

  // The calls are stored, not made, while the table is built. They capture the locals above by
  // reference and run one by one in the loop below.
  struct Case {
    const char* what;
    std::function<com::HRESULT()> call;
    com::HRESULT expected;
  } cases[] = {
      {"attributes: no out pointer", [&] { return f->GetAttributesOf(1, both, nullptr); }, com::E_POINTER},
      {"attributes: a null list with a count", [&] { return f->GetAttributesOf(2, nullptr, &attributes); },
       com::E_INVALIDARG},
      {"attributes: a null item", [&] { return f->GetAttributesOf(2, with_null, &attributes); }, com::E_INVALIDARG},
      {"attributes: an item of another folder", [&] { return f->GetAttributesOf(2, with_foreign, &attributes); },
       com::E_INVALIDARG},
      {"attributes: an item of another folder first",
       [&] { return f->GetAttributesOf(2, foreign_first, &attributes); }, com::E_INVALIDARG},
      {"attributes: a null item first", [&] { return f->GetAttributesOf(2, null_first, &attributes); },
       com::E_INVALIDARG},
      {"object: no out pointer",
       [&] { return f->GetUIObjectOf(0, 1, both, shell::IContextMenu::iid, nullptr, nullptr); }, com::E_POINTER},
      {"object: a null list with a count", [&] { return ui(1, nullptr, shell::IExtractIconA::iid); },
       com::E_INVALIDARG},
      {"object: an item of another folder", [&] { return ui(2, with_foreign, shell::IContextMenu::iid); },
       com::E_INVALIDARG},
      {"object: an item of another folder first", [&] { return ui(2, foreign_first, shell::IContextMenu::iid); },
       com::E_INVALIDARG},
      {"object: a menu of no items", [&] { return ui(0, both, shell::IContextMenu::iid); }, com::E_INVALIDARG},
      {"object: a data object of no items", [&] { return ui(0, both, shell::IDataObject::iid); }, com::E_INVALIDARG},
      {"object: the icon of two items", [&] { return ui(2, both, shell::IExtractIconA::iid); }, com::E_INVALIDARG},
      {"object: the drop target of two items", [&] { return ui(2, both, shell::IDropTarget::iid); },
       com::E_INVALIDARG},
      {"object: an interface no junction makes", [&] { return ui(1, both, com::IUnknown::iid); },
       com::E_NOINTERFACE},
      {"name: no out pointer", [&] { return f->GetDisplayNameOf(j.first, shell::SHGDN_INFOLDER, nullptr); },
       com::E_POINTER},
      {"name: no item", [&] { return display(nullptr); }, com::E_INVALIDARG},
      {"name: an item of another folder", [&] { return display(foreign.list()); }, com::E_INVALIDARG},
      {"compare: a column outside", [&] { return f->CompareIDs(outside, j.first, j.second); }, com::E_INVALIDARG},
      {"compare: no item", [&] { return f->CompareIDs(0, j.first, nullptr); }, com::E_INVALIDARG},
      {"compare: an item of another folder", [&] { return f->CompareIDs(0, foreign.list(), j.first); },
       com::E_INVALIDARG},
      {"compare: the item before itself with more below it",
       [&] { return f->CompareIDs(0, j.first, deep.list()); }, shell::make_compare_result(-1)},
      {"compare: the longer list after", [&] { return f->CompareIDs(0, deep.list(), j.first); },
       shell::make_compare_result(1)},
      {"compare: only the low 16 bits name the column",
       [&] { return f->CompareIDs(0x10000 | (outside - 1), j.first, j.first); }, shell::make_compare_result(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.expected);
    // Cases are chosen by the start of their names, so a new object case needs the "object: "
    // prefix to have its out pointer checked. The E_POINTER case hands over no pointer and leaves
    // `object` untouched by the call.
    if (std::string(c.what).rfind("object: ", 0) == 0 && c.expected != com::E_POINTER) {
      EXPECT_EQ(object, nullptr);
    }
    if (std::string(c.what).rfind("name: ", 0) == 0 && c.expected != com::E_POINTER) {
      // A refused name must still be a valid empty one, so a caller that ignores the result shows
      // no stale text.
      EXPECT_EQ(name.uType, shell::STRRET_CSTR);
      EXPECT_STREQ(name.cStr, "");
    }
  }
  // The items themselves pass: attributes of no items and of both, their names in the folder.
  EXPECT_EQ(f->GetAttributesOf(0, nullptr, &attributes), com::S_OK);
  EXPECT_EQ(f->GetAttributesOf(2, both, &attributes), com::S_OK);
  ASSERT_EQ(display(j.first), com::S_OK);
  // A name in the wide form is allocated for the caller, who frees it; the other forms hold
  // nothing to free here.
  if (name.uType == shell::STRRET_WSTR) com::CoTaskMemFree(name.pOleStr);
}

}  // namespace junction_rules
