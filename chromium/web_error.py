"""WebView2's web error status for a Chromium network error, by the statuses' documented meanings."""

STATUS = {
    "net::ERR_CERT_COMMON_NAME_INVALID": 1,
    "net::ERR_CERT_DATE_INVALID": 2,
    "net::ERR_CERT_REVOKED": 4,
    "net::ERR_ADDRESS_UNREACHABLE": 6,
    "net::ERR_TIMED_OUT": 7,
    "net::ERR_CONNECTION_TIMED_OUT": 7,
    "net::ERR_INVALID_HTTP_RESPONSE": 8,
    "net::ERR_EMPTY_RESPONSE": 8,
    "net::ERR_CONNECTION_ABORTED": 9,
    "net::ERR_CONNECTION_RESET": 10,
    "net::ERR_INTERNET_DISCONNECTED": 11,
    "net::ERR_CONNECTION_REFUSED": 12,
    "net::ERR_NAME_NOT_RESOLVED": 13,
    # A navigation another replaced; one that ended where it was (a download, a 204 answer, window.stop()) is
    # CONNECTION_ABORTED instead (navigations.py).
    "net::ERR_ABORTED": 14,
    "net::ERR_TOO_MANY_REDIRECTS": 15,
    "net::ERR_UNSAFE_REDIRECT": 15,
}
CONNECTION_ABORTED = 9
OPERATION_CANCELED = 14
CERTIFICATE_IS_INVALID = 5


def web_error_status(error_text):
    """error_text as Network.loadingFailed or Page.navigate give it, e.g. "net::ERR_NAME_NOT_RESOLVED"."""
    if error_text in STATUS:
        return STATUS[error_text]
    # Every other certificate error: the authority, an invalid or weak certificate, a name constraint.
    if error_text.startswith("net::ERR_CERT_") or error_text.startswith("net::ERR_SSL_"):
        return CERTIFICATE_IS_INVALID
    # Network.loadingFailed says "net::ERR_ABORTED" or, with `canceled`, nothing more specific.
    if error_text in ("canceled", "Aborted"):
        return OPERATION_CANCELED
    return 0
