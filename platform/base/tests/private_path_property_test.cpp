// The owner checks up a path, on generated trees of folders and links with generated owners and
// modes. The promise, in the user's words: a path is taken only when every folder and link that
// decides where it leads belongs to the user or root and no other account could change it; and a
// path refused leaves everything as it was.
//
// The trees are made as root with three owners (the test's user, another account, root) and the
// check runs in a child process under the test's user; without root the property is skipped.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/private_files.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kMe = 60001;
constexpr uid_t kOther = 60002;
// The user's own entries come up most, so that many paths are whole enough to be taken.
constexpr uid_t kOwners[] = {kMe, kMe, 0, kOther};
constexpr mode_t kModes[] = {0755, 0700, 0755, 01777, 0777, 0775, 0711};
const char* const kNames[] = {"a", "b", "c", "new"};

gid_t group_of(uid_t owner) { return owner == 0 ? 0 : owner; }

// One entry of the model: a folder or a link, below the test's folder.
struct Node {
  bool link = false;
  uid_t owner = 0;
  mode_t mode = 0755;
  std::string target;  // a link's
};

// The model: each entry by its path relative to the test's folder ("" is that folder, root's 0755).
using Tree = std::map<std::string, Node>;

std::string joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& p : parts) path += (path.empty() ? "" : "/") + p;
  return path;
}

// Whether the user may write in or search the folder (`user_bits` as the owner's bits), as the
// kernel decides for a user whose only group is its own: the owner's bits on its own folders, the
// others' bits on the rest.
bool may(const Node& folder, mode_t user_bits) {
  const mode_t bits = folder.owner == kMe ? user_bits : user_bits >> 6;
  return (folder.mode & bits) == bits;
}

// What the promise allows, resolved over the model alone: true when the path is to be taken.
bool model_takes(const Tree& tree, const std::string& top, const std::vector<std::string>& asked) {
  std::vector<std::string> at;  // the folder reached, relative to the test's folder
  std::deque<std::string> names(asked.begin(), asked.end());
  std::vector<std::string> missing;
  int links = 0;
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!missing.empty())
        missing.pop_back();
      else
        at.pop_back();
      continue;
    }
    if (!missing.empty()) {
      missing.push_back(name);
      continue;
    }
    const Node& folder = tree.at(joined(at));
    // Others may rename or replace what the folder holds unless it is sticky.
    const bool changeable =
        (folder.mode & 01000) == 0 && ((folder.mode & 0002) || ((folder.mode & 0020) && group_of(folder.owner) != group_of(kMe)));
    if (changeable || !may(folder, 0100)) return false;
    std::vector<std::string> below = at;
    below.push_back(name);
    const auto entry = tree.find(joined(below));
    if (entry == tree.end()) {
      missing.push_back(name);
      continue;
    }
    if (entry->second.owner == kOther) return false;
    if (!entry->second.link) {
      at = below;
      continue;
    }
    if (++links > 40) return false;
    std::string target = entry->second.target;
    std::deque<std::string> leads;
    if (target == top || target.rfind(top + "/", 0) == 0) {  // by its whole path: from the test's folder
      at.clear();
      target = target.substr(std::min(target.size(), top.size() + 1));
    }
    for (size_t start = 0;;) {
      const size_t slash = target.find('/', start);
      leads.push_back(target.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    names.insert(names.begin(), leads.begin(), leads.end());
  }
  const Node& last = tree.at(joined(at));
  if (!missing.empty()) return may(last, 0300);
  if (last.owner != kMe) return false;
  if ((last.mode & 077) == 0) return true;
  if (last.mode & 01000) return false;  // a shared folder
  const std::string prefix = joined(at) + (at.empty() ? "" : "/");
  for (const auto& [path, node] : tree)
    if (path.size() > prefix.size() && path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos &&
        node.owner != kMe)
      return false;  // holds another account's entry
  return true;
}

// Every entry below `top` with its type, owner and mode, not following links.
std::map<std::string, std::string> snapshot(const std::string& top) {
  std::map<std::string, std::string> seen;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    seen[entry.path().string()] = std::to_string(st.st_mode) + "/" + std::to_string(st.st_uid);
  }
  return seen;
}

struct Answer {
  bool ok = false;
  std::string message;
};

// make_private_dir of `path`, run under the test's user (umask 022) in a child process.
Answer as_the_user(const std::string& path) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {false, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    const gid_t group = group_of(kMe);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 || ::setresuid(kMe, kMe, kMe) != 0)
      ::_exit(3);
    ::umask(022);
    const platform::PrivateDirStatus status = platform::make_private_dir(path);
    const std::string said = (status.ok() ? "1" : "0") + status.message;
    (void)!::write(pipe_fds[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (said.empty()) return {false, "the child ended with " + std::to_string(status)};
  return {said[0] == '1', said.substr(1)};
}

}  // namespace

TEST(PrivatePathProperty, APathIsTakenOnlyWhereNoOtherAccountDecidesWhereItLeads) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders and links to several owners";
  const bool held = rc::check("the owner checks up a generated path", [] {
    char pattern[] = "/tmp/private_path_XXXXXX";
    RC_ASSERT(::mkdtemp(pattern) != nullptr);
    const std::string top = pattern;
    ::chmod(top.c_str(), 0755);
    Tree tree;
    tree[""] = Node{false, 0, 0755, {}};
    std::vector<std::string> folders{""};
    const int count = *rc::gen::inRange(1, 12);
    for (int i = 0; i < count; ++i) {
      const std::string parent = folders[*rc::gen::inRange<size_t>(0, folders.size())];
      const std::string path = (parent.empty() ? "" : parent + "/") + kNames[*rc::gen::inRange(0, 3)];
      if (tree.count(path)) continue;
      Node node;
      node.owner = kOwners[*rc::gen::inRange(0, 4)];
      node.link = *rc::gen::inRange(0, 5) < 2;
      if (node.link) {
        // To a folder of the tree by its whole path, or up and down from the link's own folder.
        const std::string to = folders[*rc::gen::inRange<size_t>(0, folders.size())];
        const int up = *rc::gen::inRange<int>(0, static_cast<int>(std::count(parent.begin(), parent.end(), '/')) +
                                                     (parent.empty() ? 1 : 2));
        const std::string name = kNames[*rc::gen::inRange(0, 4)];
        if (*rc::gen::arbitrary<bool>()) {
          node.target = top + (to.empty() ? "" : "/" + to);
        } else {
          for (int u = 0; u < up; ++u) node.target += "../";
          node.target += name;
        }
        RC_ASSERT(::symlink(node.target.c_str(), (top + "/" + path).c_str()) == 0);
        RC_ASSERT(::lchown((top + "/" + path).c_str(), node.owner, group_of(node.owner)) == 0);
      } else {
        node.mode = kModes[*rc::gen::inRange(0, 7)];
        RC_ASSERT(::mkdir((top + "/" + path).c_str(), 0700) == 0);
        RC_ASSERT(::chown((top + "/" + path).c_str(), node.owner, group_of(node.owner)) == 0);
        RC_ASSERT(::chmod((top + "/" + path).c_str(), node.mode) == 0);
        folders.push_back(path);
      }
      tree[path] = node;
    }
    // Paths asked for in the same tree, one after the other (a path taken changes the tree: a folder
    // made, one closed, both in the model too).
    for (int query = 0; query < 3; ++query) {
      // Mostly down the tree's own entries (through its links too), now and then a missing name.
      std::vector<std::string> asked;
      const int depth = *rc::gen::inRange(1, 5);
      std::string at;
      bool known = true;  // `at` is a folder of the model (not reached through a link)
      for (int i = 0; i < depth; ++i) {
        std::vector<std::string> children;
        for (const auto& [p, node] : tree)
          if (known && !p.empty() && p.rfind(at.empty() ? "" : at + "/", 0) == 0 &&
              p.find('/', at.empty() ? 0 : at.size() + 1) == std::string::npos)
            children.push_back(p.substr(at.empty() ? 0 : at.size() + 1));
        std::string name;
        if (!children.empty() && *rc::gen::inRange(0, 4) != 0)
          name = children[*rc::gen::inRange<size_t>(0, children.size())];
        else
          name = kNames[*rc::gen::inRange(0, 4)];
        asked.push_back(name);
        at = at.empty() ? name : at + "/" + name;
        known = known && tree.count(at) && !tree.at(at).link;
      }
      const std::string path = top + "/" + joined(asked);

      const auto before = snapshot(top);
      const Answer answer = as_the_user(path);
      const auto after = snapshot(top);
      const bool allowed = model_takes(tree, top, asked);
      RC_LOG() << "asked " << path << ": " << (answer.ok ? "taken" : answer.message) << "\n";
      for (const auto& [p, node] : tree)
        RC_LOG() << "  /" << p << (node.link ? " -> " + node.target : "") << " owner " << node.owner << " mode "
                 << std::oct << node.mode << std::dec << "\n";
      RC_TAG(answer.ok ? "taken" : "refused");
      if (answer.ok != allowed) fs::remove_all(top);
      RC_ASSERT(answer.ok == allowed);
      if (!answer.ok) {
        RC_ASSERT(!answer.message.empty());
        if (after != before) fs::remove_all(top);
        RC_ASSERT(after == before);  // nothing made, no mode changed
        continue;
      }
      // Taken: the model learns what was made and closed, from the tree as it now is.
      for (const auto& [entry, mode_owner] : after) {
        const std::string relative = entry.substr(top.size() + 1);
        struct stat st {};
        ::lstat(entry.c_str(), &st);
        if (!tree.count(relative))
          tree[relative] = Node{false, st.st_uid, static_cast<mode_t>(st.st_mode & 07777), {}};
        else if (!tree[relative].link)
          tree[relative].mode = st.st_mode & 07777;
      }
    }
    fs::remove_all(top);
  });
  EXPECT_TRUE(held);
}
