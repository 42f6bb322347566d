// A parsed XML document as a plain tree (expat underneath), for checking the
// chart's output.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // character data directly inside this element
    std::vector<XmlElement> children;

    std::string Attribute(const std::string& key) const;
    bool HasClass(const std::string& className) const;
};

struct XmlDocument {
    bool wellFormed = false;
    std::string error;  // expat's message with line and column when not well-formed
    XmlElement root;
};

XmlDocument ParseXml(const std::string& text);

// Every element below and including `from`, depth first, that passes `test`.
std::vector<const XmlElement*> FindAll(const XmlElement& from,
                                       const std::function<bool(const XmlElement&)>& test);

// Elements of a name, optionally with a class among their classes.
std::vector<const XmlElement*> FindByName(const XmlElement& from, const std::string& name,
                                          const std::string& className = "");

// The numbers in an attribute such as points or d, in order; letters and
// separators between them are skipped.
std::vector<double> NumbersIn(const std::string& value);
