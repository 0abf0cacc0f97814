# The editor control: its layout (no display needed) and the widget on the offscreen platform.
scrivora_test(editorlayout_test SOURCES editorlayout_test.cpp LINK scrivora_editor)
scrivora_test(dostextedit_test SOURCES dostextedit_test.cpp LINK scrivora_editor OFFSCREEN)
