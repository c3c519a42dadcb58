# qsn_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS l ...])
# One Qt Test executable per unit, run offscreen with a UTF-8 locale. Each has a settings folder of its own
# (XDG_CONFIG_HOME, emptied by scripts/test before a run), so that what Qt remembers for one test (the file dialog's
# last folder) never reaches another, nor the desktop's own settings.
function(qsn_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test qsn_test_support ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;QSN_SEED_DB=${QSN_SEED_DB};QSN_SOURCE_DIR=${CMAKE_SOURCE_DIR};QTWEBENGINE_DISABLE_SANDBOX=1;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${T_NAME}"
        LABELS "${T_LABELS}"
        TIMEOUT 300)
    # Tests through the CUPS queue find their job as the newest file of the queue's folder: one at a time.
    if("cups" IN_LIST T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK cups_queue)
    endif()
    # Its twin on the PostgreSQL test server (see QSN_SERVER_TESTS).
    if(T_NAME IN_LIST QSN_SERVER_TESTS)
        add_test(NAME ${T_NAME}_pg COMMAND ${T_NAME})
        set_tests_properties(${T_NAME}_pg PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;QSN_SEED_DB=${QSN_SEED_DB};QSN_SOURCE_DIR=${CMAKE_SOURCE_DIR};QTWEBENGINE_DISABLE_SANDBOX=1;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${T_NAME}_pg;QSN_TEST_DATABASE=postgresql"
            LABELS "postgresql;${T_LABELS}"
            SKIP_RETURN_CODE 77
            TIMEOUT 300)
        if("cups" IN_LIST T_LABELS)
            set_tests_properties(${T_NAME}_pg PROPERTIES RESOURCE_LOCK cups_queue)
        endif()
    endif()
endfunction()
