// The process command line for one test: the words given after the program's
// own name, and the empty command line again when it ends.
#pragma once

#include <string>
#include <vector>

#include "platform/command_args.h"

class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> params) : words_(std::move(params)) {
        words_.insert(words_.begin(), "orvo");
        for (auto& w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
        setCommandLine(static_cast<int>(words_.size()), argv_.data());
    }
    ~CommandLine() { setCommandLine(0, nullptr); }
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};
