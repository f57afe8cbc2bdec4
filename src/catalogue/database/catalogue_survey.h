#pragma once

#include <QStringList>
#include <functional>
#include <future>
#include <memory>

class QSqlDatabase;

namespace db {

/// What an opened catalogue has lost to damage: its tables that cannot be read, its models that
/// cannot be read or that lack polygons, the rows that name a row it no longer holds, and the rows
/// whose flags are neither 0 nor 1, each named for the user.
struct CatalogueDamage {
  QStringList lists;
  QStringList models;
  QStringList unreached;
  QStringList flags;

  bool empty() const {
    return lists.isEmpty() && models.isEmpty() && unreached.isEmpty() && flags.isEmpty();
  }
  /// For a message: what was lost, or nothing.
  QString describe() const;
};

/// Reads every table and model of the open `database` once, and follows the rows' references.
CatalogueDamage surveyCatalogue(const QSqlDatabase& database);

/// The survey of a catalogue file on a thread of its own, over a connection of its own: on a
/// catalogue of thousands of implants it takes the better part of a second, which the program
/// would otherwise spend before its window shows. Where it finds damage, `onDamage` is called on
/// the thread of the application object, unless the survey is gone by then. Its destruction waits
/// for the thread. Where no thread can start, the survey runs before `start` returns.
class CatalogueSurvey : public std::enable_shared_from_this<CatalogueSurvey> {
 public:
  using Report = std::function<void(const CatalogueDamage&)>;

  static std::shared_ptr<CatalogueSurvey> start(const QString& path, const QString& password,
                                                Report onDamage);
  ~CatalogueSurvey();

  /// Until the survey has ended and any report of it is posted.
  void wait() const;

 private:
  explicit CatalogueSurvey(Report onDamage) : m_onDamage(std::move(onDamage)) {}

  Report m_onDamage;
  std::future<void> m_running;
};

}  // namespace db
