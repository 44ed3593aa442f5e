#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The state of the data volume's conversion between plain and encrypted: converting or reverting
// (with how the conversion runs), or finished either way.
struct OstremMigrationStatus {
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(RunningStatus substate MEMBER substate)

public:
    enum class RunningStatus { running, pausedOnBattery, pausedThermal, pausedUnknown };
    Q_ENUM(RunningStatus)
    enum class Kind { converting, reverting, finishedConverting, finishedReverting };
    Q_ENUM(Kind)

    Kind kind = Kind::finishedReverting;
    RunningStatus substate = RunningStatus::running;  // of converting and reverting only

    static OstremMigrationStatus converting(RunningStatus substate) { return {Kind::converting, substate}; }
    static OstremMigrationStatus reverting(RunningStatus substate) { return {Kind::reverting, substate}; }
    static OstremMigrationStatus finishedConverting() { return {Kind::finishedConverting, RunningStatus::running}; }
    static OstremMigrationStatus finishedReverting() { return {Kind::finishedReverting, RunningStatus::running}; }

    // Converting in any way, or finished converting.
    bool isEncrypting() const { return kind == Kind::converting || kind == Kind::finishedConverting; }
    // Equal cases, and for converting and reverting equal running statuses.
    bool operator==(const OstremMigrationStatus& other) const
    {
        if (kind != other.kind)
            return false;
        return (kind != Kind::converting && kind != Kind::reverting) || substate == other.substate;
    }
    // As the log shows it: "converting(running)", "finishedReverting", ...
    QString description() const;
};

Q_DECLARE_METATYPE(OstremMigrationStatus)
