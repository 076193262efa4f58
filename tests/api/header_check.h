/* The C half of the header test; returns the number of failed checks. */
#ifndef QRVL_TEST_HEADER_CHECK_H
#define QRVL_TEST_HEADER_CHECK_H
#ifdef __cplusplus
extern "C" {
#endif
int header_check_c(void);
#ifdef __cplusplus
}
#endif
#endif
