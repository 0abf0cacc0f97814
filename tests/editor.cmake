# The editor control: its layout (no display needed) and the widget on the offscreen platform.
scrivora_test(editorlayout_test SOURCES editorlayout_test.cpp LINK scrivora_editor)
scrivora_test(dostextedit_test SOURCES dostextedit_test.cpp LINK scrivora_editor OFFSCREEN)
# The painting and the cell grid again on a screen of device pixel ratio 2.
add_test(NAME dostextedit_hidpi COMMAND dostextedit_test paintsBytesThroughTheGlyphTable
         boxDrawingFillsCells mouseClickUsesTheCellGrid extremeFontSizes)
set_tests_properties(dostextedit_hidpi PROPERTIES
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
