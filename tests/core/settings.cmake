zv_test(settings_test SOURCES SettingsTest.cpp TspSettingsTest.cpp LIBS zvpdfcore_obj zvregistry zvmessages zvlib)
