#pragma once
// A web page for tests: records every script the game runs in it and answers
// from a table (exact script -> answer, "" for the rest). Gone with the object.
#include <map>
#include <string>
#include <vector>

#include "engine/platform/PageScript.h"

namespace hvtest {

struct PageStandIn {
    std::vector<std::string> scripts;
    std::map<std::string, std::string> answers;

    PageStandIn() {
        hv::PageScript::set_stand_in([this](const std::string& js) {
            scripts.push_back(js);
            auto it = answers.find(js);
            return it == answers.end() ? std::string() : it->second;
        });
    }
    ~PageStandIn() { hv::PageScript::set_stand_in(nullptr); }
    PageStandIn(const PageStandIn&) = delete;
    PageStandIn& operator=(const PageStandIn&) = delete;

    int count(const std::string& js) const {
        int n = 0;
        for (const std::string& s : scripts)
            n += s == js;
        return n;
    }
    // Scripts holding `part`.
    int count_having(const std::string& part) const {
        int n = 0;
        for (const std::string& s : scripts)
            n += s.find(part) != std::string::npos;
        return n;
    }
};

} // namespace hvtest
