// Field check of the page forms: a SIP address or URL without blanks, quotes or angle brackets.
function FunctionCheckURI(value) {
  return /^[!#-;=?-Za-z_~]*$/.test(String(value));
}
