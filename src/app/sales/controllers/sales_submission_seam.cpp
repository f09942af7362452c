#include "sales/controllers/sales_submission_seam.h"

SalesSubmissionSeam &SalesSubmissionSeam::instance()
{
    static SalesSubmissionSeam seam;
    return seam;
}
