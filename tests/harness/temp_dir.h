// A scratch folder for a test, removed with what it holds when the test ends.
// While it lives it can also be the current directory (the door's files are
// named relative to it).
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // Makes the folder the current directory until the test ends.
    void enter();

private:
    std::string path_;
    std::string previous_;
};
