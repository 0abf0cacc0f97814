# The document model, its files and the glyph table: no display needed.
scrivora_test(document_test SOURCES document_test.cpp LINK scrivora_editor)
