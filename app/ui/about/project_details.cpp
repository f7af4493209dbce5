/*
 * Hands the build's constants to QML through one shared object, which C++ callers and the QML
 * engine both reach by way of the same accessor. The links are copied into the object when it is
 * built and can be replaced later, while the version is read from the constant at each call.
 */
#include "app/ui/about/project_details.h"

#include "app/project_info.h"

#include <QJSEngine>

ProjectDetails::Links ProjectDetails::buildLinks()
{
    // The values are matched by position, so their order must follow the fields of Links.
    return Links{QString::fromUtf8(project_info::kRepositoryUrl),  QString::fromUtf8(project_info::kLicenseUrl),
                 QString::fromUtf8(project_info::kPrivacyUrl),     QString::fromUtf8(project_info::kDeveloperName),
                 QString::fromUtf8(project_info::kDeveloperGithubUrl), QString::fromUtf8(project_info::kDeveloperXUrl),
                 QString::fromUtf8(project_info::kTranslationUrl)};
}

QString ProjectDetails::builtInVersion()
{
    return QString::fromUtf8(project_info::kVersion);
}

ProjectDetails &ProjectDetails::instance()
{
    static ProjectDetails *details = new ProjectDetails(nullptr); // lives until the process ends
    return *details;
}

ProjectDetails *ProjectDetails::create(QQmlEngine *, QJSEngine *)
{
    ProjectDetails *details = &instance();
    // Without this the QML engine could take ownership and delete the object that C++ callers
    // still use.
    QJSEngine::setObjectOwnership(details, QJSEngine::CppOwnership);
    return details;
}

ProjectDetails::ProjectDetails(QObject *parent)
    : QObject(parent), m_links(buildLinks())
{
}

void ProjectDetails::setLinks(Links links)
{
    m_links = std::move(links);
    emit changed();
}
