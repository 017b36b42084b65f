# vorpdi serve: refusals, the start line, answers on 127.0.0.1, the token, Ctrl-C.
add_test(NAME vorpdi.serve
         COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/serve.py $<TARGET_FILE:vorpdi> ${example}
                 ${CMAKE_CURRENT_BINARY_DIR}/serve)
