/*
 * Turns XML text into a tree of elements and searches it. ParseXml lets expat call the three
 * handlers, which share a Builder: its stack of open elements tells where the next child or piece
 * of text belongs. The Find functions walk the finished tree and return pointers into it, so the
 * document must outlive their results and stay unchanged meanwhile.
 */
#include "xml_tree.h"

#include <expat.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

// The pointers in open stay valid although children vectors reallocate: only the innermost element
// gains children, and its earlier children are already closed and off the stack.
struct Builder {
    XmlElement root;
    std::vector<XmlElement*> open;  // innermost last
};

void StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* builder = static_cast<Builder*>(data);
    XmlElement* element = nullptr;
    if (builder->open.empty()) {
        element = &builder->root;
    } else {
        builder->open.back()->children.emplace_back();
        element = &builder->open.back()->children.back();
    }
    element->name = name;
    // Expat passes names and values in turn, ended by a null pointer.
    for (size_t i = 0; attributes[i]; i += 2)
        element->attributes[attributes[i]] = attributes[i + 1];
    builder->open.push_back(element);
}

void EndElement(void* data, const XML_Char*) { static_cast<Builder*>(data)->open.pop_back(); }

void CharacterData(void* data, const XML_Char* text, int length) {
    auto* builder = static_cast<Builder*>(data);
    // Expat may deliver one run of text in several calls, so each piece is appended.
    if (!builder->open.empty())
        builder->open.back()->text.append(text, static_cast<size_t>(length));
}

void Collect(const XmlElement& element, const std::function<bool(const XmlElement&)>& test,
             std::vector<const XmlElement*>& found) {
    if (test(element)) found.push_back(&element);
    for (const XmlElement& child : element.children) Collect(child, test, found);
}

}  // namespace

std::string XmlElement::Attribute(const std::string& key) const {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string() : found->second;
}

// Compares whole words of the class attribute: "bar up" has the class up but not the class ba. A
// missing attribute reads as empty and has none.
bool XmlElement::HasClass(const std::string& className) const {
    std::istringstream classes(Attribute("class"));
    for (std::string one; classes >> one;) {
        if (one == className) return true;
    }
    return false;
}

XmlDocument ParseXml(const std::string& text) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                        &XML_ParserFree);
    Builder builder;
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    XML_SetCharacterDataHandler(parser.get(), CharacterData);
    XmlDocument document;
    // XML_TRUE marks this as the final piece, so an element still open at the end is an error.
    if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) ==
        XML_STATUS_OK) {
        document.wellFormed = true;
    } else {
        document.error = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) +
                         " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                         ", column " + std::to_string(XML_GetCurrentColumnNumber(parser.get()));
    }
    // Done for malformed text as well: the root then holds what was read before the error.
    document.root = std::move(builder.root);
    return document;
}

std::vector<const XmlElement*> FindAll(const XmlElement& from,
                                       const std::function<bool(const XmlElement&)>& test) {
    std::vector<const XmlElement*> found;
    Collect(from, test, found);
    return found;
}

std::vector<const XmlElement*> FindByName(const XmlElement& from, const std::string& name,
                                          const std::string& className) {
    return FindAll(from, [&](const XmlElement& e) {
        return e.name == name && (className.empty() || e.HasClass(className));
    });
}

// A sign or point can start a number without a separator: "M10-5.5,3" gives 10, -5.5 and 3.
std::vector<double> NumbersIn(const std::string& value) {
    std::vector<double> numbers;
    const char* at = value.c_str();
    while (*at) {
        const bool starts = (*at >= '0' && *at <= '9') || *at == '-' || *at == '.' || *at == '+';
        if (!starts) {
            ++at;
            continue;
        }
        char* end = nullptr;
        const double number = std::strtod(at, &end);
        // A lone sign or point is no number; stepping over it keeps the loop from standing still.
        if (end == at) {
            ++at;
            continue;
        }
        numbers.push_back(number);
        at = end;
    }
    return numbers;
}
