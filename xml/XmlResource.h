#pragma once
// CXmlResource: a serialisable object that documents may share by reference. Its class is registered with
// ObjectFactory; the saver writes each referenced object once, in the document's "SharedClasses" section,
// and reading creates it there through the registry before the rest of the document is walked.

#include "basic/ObjectBase.h"

class IXmlSaver;

class CXmlResource : public CObjectBase {
public:
  // Walks the object's fields through the saver (reads or writes them, as the saver was opened).
  virtual void Serialize(IXmlSaver& saver) = 0;
};
