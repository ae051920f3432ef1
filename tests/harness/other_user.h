// Running the built program as another user, as the tests that run as root
// do (a watcher of another user, a door that may not write what root may).
// The build tree may be in a folder that user cannot enter (a private home,
// a temporary folder of mode 0700): the program would not even start (exit
// 127). That user is given a copy in a folder it can reach instead, or the
// test is skipped with the reason.
#pragma once

#include <string>
#include <sys/types.h>

// The unprivileged user of the tests (nobody, nogroup).
constexpr uid_t otherUserId = 65534;
constexpr gid_t otherGroupId = 65534;

// A path of `binary` the user can run: the program itself when the user can
// reach it, else a copy made once per test program (removed at its end).
// Empty, with whyNot set, when there is none.
std::string programForUser(uid_t uid, gid_t gid, const std::string& binary, std::string& whyNot);

// Whether the user can enter the folder (and so start a program in it).
bool userCanEnter(uid_t uid, gid_t gid, const std::string& folder, std::string& whyNot);

// Whether a test can run `binary` as the other user in `folder`: the tests
// run as root, the program (or a copy) is reachable and the folder can be
// entered. whyNot says what is missing, for GTEST_SKIP.
bool canRunAsOtherUser(const std::string& binary, const std::string& folder, std::string& whyNot);
