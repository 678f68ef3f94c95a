#pragma once

// Whether TinyXML's recursive parse of the text would nest its elements more than limit deep
// before it stops, found without recursion: the text is read by the rules of TinyXML 2.6's
// parser (white space and the UTF-8 marks it skips, the characters it steps over whole in
// UTF-8, entities, comments, CDATA, declarations and unknown markup, end tags matched by
// name), so that no markup it reads is hidden from the count. The text is terminated and
// followed by at least three more zero bytes, as the parser itself needs.
bool XmlNestsDeeperThan(const char* text, int limit);
