#pragma once
// The JSON face of serialisable objects: the same serialise routine that reads and writes an xdb document
// reads and writes a JSON value, so a document's fields are listed once.
//
// Shape: a named chunk is a key of an object, the items of a container are the elements of an array, and a
// value takes the JSON type of its chunk (bool, number, string). Reading is strict, because JSON is typed by
// people: a key the routine does not ask for, a value of the wrong type, an integer out of range or a string
// holding a control character (which no document can hold) is an error naming its place ("versions[1].weight").
// Object references, attributes other than plain values, and the folder and variable stacks have no JSON form.
//
// Threads: one saver per thread.

#include "xml/IXmlSaver.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Xml {

// Walks `serialize` once, writing: the JSON value of the object.
nlohmann::ordered_json ToJson(const std::function<void(IXmlSaver&)>& serialize);
// Walks `serialize` once, reading `json`; false with `error` naming the first bad or unknown key.
bool FromJson(const nlohmann::json& json, const std::function<void(IXmlSaver&)>& serialize, std::string& error);

template <Serializable T>
nlohmann::ordered_json ToJson(const T& object)
{
  T copy = object;  // the routine takes the object by reference in both directions
  return ToJson([&copy](IXmlSaver& saver) { copy.Serialize(saver); });
}

template <Serializable T>
bool FromJson(const nlohmann::json& json, T& object, std::string& error)
{
  return FromJson(json, [&object](IXmlSaver& saver) { object.Serialize(saver); }, error);
}

}  // namespace Xml
