// The built permission tables against the documented ones in
// permission_tables.txt, which is kept by hand: a renamed command, a
// reordered default set or a wrong member fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/access_authority.h"

namespace telv_desktop_lib {
namespace {

using Names = std::vector<std::string>;

struct DocumentedManifest {
  Names commands;
  Names default_set;
};

struct DocumentedTables {
  std::map<std::string, DocumentedManifest> manifests;
  Names start_keys;
};

DocumentedTables read_documented_tables() {
  std::ifstream file(TELV_PERMISSION_TABLES);
  EXPECT_TRUE(file) << TELV_PERMISSION_TABLES;
  DocumentedTables tables;
  Names* list = nullptr;
  std::string prefix;
  std::string line;
  while (std::getline(file, line)) {
    if (line.starts_with("#")) continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      if (word == "manifest") {
        words >> word;
        list = nullptr;
        tables.manifests[word];
        prefix = word;
      } else if (word == "commands:") {
        list = &tables.manifests[prefix].commands;
      } else if (word == "default:") {
        list = &tables.manifests[prefix].default_set;
      } else if (word == "start") {
        words >> prefix;
        list = &tables.start_keys;
      } else if (list == &tables.start_keys) {
        list->push_back(prefix + word);
      } else {
        EXPECT_NE(list, nullptr) << "a name outside a list: " << word;
        if (list) list->push_back(word);
      }
    }
  }
  return tables;
}

std::string dashed(std::string name) {
  for (char& c : name) c = c == '_' ? '-' : c;
  return name;
}

TEST(PermissionTables, ManifestsHoldTheDocumentedCommandsAndDefaultSets) {
  const DocumentedTables documented = read_documented_tables();
  const AclManifests manifests = builtin_manifests();
  ASSERT_EQ(documented.manifests.size(), 15u);
  EXPECT_EQ(manifests.size(), documented.manifests.size() + 1);  // and the app's own
  for (const auto& [key, expected] : documented.manifests) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(manifests.contains(key));
    const AclManifest& manifest = manifests.at(key);

    // Exactly an allow-/deny- pair per documented command, and nothing else
    // but the opener's scope permission.
    std::map<std::string, AclPermission> pairs;
    for (const std::string& command : expected.commands) {
      pairs["allow-" + dashed(command)] = {.identifier = "allow-" + dashed(command),
                                           .allow_commands = {command}};
      pairs["deny-" + dashed(command)] = {.identifier = "deny-" + dashed(command),
                                          .deny_commands = {command}};
    }
    std::map<std::string, AclPermission> carried(manifest.permissions.begin(),
                                                 manifest.permissions.end());
    if (key == "opener") carried.erase("allow-default-urls");
    ASSERT_EQ(carried.size(), pairs.size());
    for (const auto& [identifier, permission] : pairs) {
      ASSERT_TRUE(carried.contains(identifier)) << identifier;
      EXPECT_EQ(carried.at(identifier).allow_commands, permission.allow_commands) << identifier;
      EXPECT_EQ(carried.at(identifier).deny_commands, permission.deny_commands) << identifier;
    }

    ASSERT_TRUE(manifest.default_set);
    EXPECT_EQ(manifest.default_set->members, expected.default_set);
  }
}

TEST(PermissionTables, StartTableHoldsTheDocumentedKeys) {
  const DocumentedTables documented = read_documented_tables();
  ASSERT_EQ(documented.start_keys.size(), 92u);
  auto authority = build_access_authority();
  ASSERT_TRUE(authority);
  Names keys;
  for (const auto& [key, grants] : (*authority)->allowed()) keys.push_back(key);
  EXPECT_EQ(keys, documented.start_keys);
}

}  // namespace
}  // namespace telv_desktop_lib
