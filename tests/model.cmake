# The document model, its files and the glyph table: no display needed.
scrivora_test(document_test SOURCES document_test.cpp LINK scrivora_editor)
scrivora_test(documentfile_test SOURCES documentfile_test.cpp LINK scrivora_editor)
scrivora_test(dosglyphs_test SOURCES dosglyphs_test.cpp LINK scrivora_editor)
scrivora_test(document_linestarts_test SOURCES document_linestarts_test.cpp LINK scrivora_editor)
