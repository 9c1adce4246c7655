# A minisign key pair for tests that sign update packages, made once per build
# folder. Only test executables get its public key; the release build keeps
# TELV_UPDATER_PUBKEY.
find_program(TELV_MINISIGN minisign REQUIRED)
set(TELV_TEST_KEY_DIR "${PROJECT_BINARY_DIR}/test-keys")
set(TELV_TEST_UPDATER_SECRET_KEY "${TELV_TEST_KEY_DIR}/updater.key")
set(TELV_TEST_UPDATER_PUBLIC_KEY_FILE "${TELV_TEST_KEY_DIR}/updater.pub")
if(NOT EXISTS "${TELV_TEST_UPDATER_SECRET_KEY}")
  file(MAKE_DIRECTORY "${TELV_TEST_KEY_DIR}")
  execute_process(
    COMMAND "${TELV_MINISIGN}" -G -W -f -p generated.pub -s updater.key
    WORKING_DIRECTORY "${TELV_TEST_KEY_DIR}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "minisign could not make the test key pair: ${err}")
  endif()
  # The comment line gets the 56-character form of the release key (the key id
  # as 16 hex digits; minisign drops leading zeros), so both encode to 152
  # Base64 characters without padding.
  file(STRINGS "${TELV_TEST_KEY_DIR}/generated.pub" lines)
  list(GET lines 0 comment)
  list(GET lines 1 key)
  string(REGEX REPLACE "^untrusted comment: minisign public key:? *([0-9A-Fa-f]+)$" "\\1" id "${comment}")
  string(LENGTH "${id}" id_length)
  while(id_length LESS 16)
    string(PREPEND id "0")
    math(EXPR id_length "${id_length} + 1")
  endwhile()
  set(pub "untrusted comment: minisign public key: ${id}\n${key}\n")
  file(WRITE "${TELV_TEST_UPDATER_PUBLIC_KEY_FILE}" "${pub}")
  file(REMOVE "${TELV_TEST_KEY_DIR}/generated.pub")
endif()
execute_process(
  COMMAND base64 -w0 "${TELV_TEST_UPDATER_PUBLIC_KEY_FILE}"
  OUTPUT_VARIABLE TELV_TEST_UPDATER_PUBKEY OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
